#pragma once

#include "kelo/app/views/editor/VaultItemEditorSection.h"

class QLabel;
class QPlainTextEdit;

// The notes card; for a secure note it holds the note itself, with its own caption and a taller editor.
class VaultItemEditorNotesSection final : public VaultItemEditorSection {
public:
    static constexpr int secureNoteMinimumHeight = 150;
    static constexpr int notesMinimumHeight = 75;

    VaultItemEditorNotesSection(VaultItemEditorUIState& state, KeloStudioSettingsAndLinks& settingsAndLinks,
                                QWidget* parent = nullptr);

    void refresh();

private:
    QLabel* m_label;
    QPlainTextEdit* m_editor;
};
