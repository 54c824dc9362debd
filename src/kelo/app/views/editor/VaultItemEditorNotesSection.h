#pragma once

#include <QtWidgets/QWidget>

class KeloStudioViewModel;
class QLabel;
class QPlainTextEdit;
class VaultItemEditorUIState;

// The notes card; for a secure note it holds the note itself, with its own caption and a taller editor.
class VaultItemEditorNotesSection final : public QWidget {
public:
    static constexpr int secureNoteMinimumHeight = 150;
    static constexpr int notesMinimumHeight = 75;

    VaultItemEditorNotesSection(VaultItemEditorUIState& state, KeloStudioViewModel& viewModel,
                                QWidget* parent = nullptr);

    void refresh();

private:
    VaultItemEditorUIState& m_state;
    KeloStudioViewModel& m_viewModel;
    QLabel* m_label;
    QPlainTextEdit* m_editor;
};
