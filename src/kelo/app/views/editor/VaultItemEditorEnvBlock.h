#pragma once

#include <vector>

#include <QtWidgets/QWidget>

#include "vornkit/core/VornUUID.h"
#include "vornkit/localization/VornLanguage.h"

class KeloStudioViewModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class VaultItemEditorUIState;
class VornGlassCard;

// The .env bundle's card: one row per variable (key, value in clear, secret toggle, remove), an add button and a
// box where raw .env text is pasted and appended as entries.
class VaultItemEditorEnvBlock final : public QWidget {
public:
    static constexpr int keyFieldWidth = 170;
    static constexpr int pasteBoxHeight = 90;

    VaultItemEditorEnvBlock(VaultItemEditorUIState& state, KeloStudioViewModel& viewModel, QWidget* parent = nullptr);

    void refresh();

private:
    struct Row {
        VornUUID id;
        QWidget* widget;
        QLineEdit* key;
        QLineEdit* value;
        QCheckBox* secret;
    };

    void rebuildRows();

    VaultItemEditorUIState& m_state;
    KeloStudioViewModel& m_viewModel;
    VornGlassCard* m_card;
    QLabel* m_header;
    QPushButton* m_pasteButton;
    QPushButton* m_addButton;
    QWidget* m_pasteBox;
    QPlainTextEdit* m_pasteEditor;
    QPushButton* m_parseButton;
    QVBoxLayout* m_rowsLayout;
    std::vector<Row> m_rows;
    // The language the rows were built in; another one rebuilds them.
    VornLanguage m_rowsLanguage = VornLanguage::en;
};
