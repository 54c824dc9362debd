#pragma once

#include "kelo/app/views/editor/VaultItemEditorRows.h"
#include "kelo/app/views/editor/VaultItemEditorSection.h"
#include "kelo/core/models/EnvEntry.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The .env bundle's card: one row per variable (key, value in clear, secret toggle, remove), an add button and a
// box where raw .env text is pasted and appended as entries.
class VaultItemEditorEnvBlock final : public VaultItemEditorSection {
public:
    static constexpr int keyFieldWidth = 170;
    static constexpr int pasteBoxHeight = 90;

    VaultItemEditorEnvBlock(VaultItemEditorUIState& state, KeloStudioSettingsAndLinks& settingsAndLinks,
                            QWidget* parent = nullptr);

    void refresh();

private:
    QLabel* m_header;
    QPushButton* m_pasteButton;
    QPushButton* m_addButton;
    QWidget* m_pasteBox;
    QPlainTextEdit* m_pasteEditor;
    QLabel* m_pasteError;
    QPushButton* m_parseButton;
    VaultItemEditorPairRows<EnvEntry> m_rows;
};
