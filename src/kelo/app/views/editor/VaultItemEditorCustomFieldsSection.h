#pragma once

#include <vector>

#include <QtWidgets/QWidget>

#include "vornkit/core/VornUUID.h"
#include "vornkit/localization/VornLanguage.h"

class KeloStudioViewModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class VaultItemEditorUIState;

// The custom fields card: label and value pairs, each with a conceal switch and a remove button. The editor
// shows every value in clear; the switch only decides how the other screens show and copy it.
class VaultItemEditorCustomFieldsSection final : public QWidget {
public:
    static constexpr int labelFieldWidth = 150;

    VaultItemEditorCustomFieldsSection(VaultItemEditorUIState& state, KeloStudioViewModel& viewModel,
                                       QWidget* parent = nullptr);

    void refresh();

private:
    struct Row {
        VornUUID id;
        QWidget* widget;
        QLineEdit* label;
        QLineEdit* value;
        QCheckBox* concealed;
    };

    void rebuildRows();

    VaultItemEditorUIState& m_state;
    KeloStudioViewModel& m_viewModel;
    QWidget* m_card;
    QLabel* m_header;
    QPushButton* m_addButton;
    QVBoxLayout* m_rowsLayout;
    std::vector<Row> m_rows;
    // The language the rows were built in; another one rebuilds them.
    VornLanguage m_rowsLanguage = VornLanguage::en;
};
