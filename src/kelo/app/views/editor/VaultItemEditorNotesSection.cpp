/*
 * Ties a multi-line editor to the notes of the editor's shared draft. Typing goes into the draft
 * through editDraft, and refresh() carries the draft's text, the caption and the height back to
 * the widgets.
 */
#include "kelo/app/views/editor/VaultItemEditorNotesSection.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/editor/VaultItemEditorControls.h"
#include "kelo/app/views/editor/VaultItemEditorUIState.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassCard.h"

namespace Controls = VaultItemEditorControls;

VaultItemEditorNotesSection::VaultItemEditorNotesSection(VaultItemEditorUIState& state,
                                                         KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent)
    : VaultItemEditorSection(state, settingsAndLinks, 6, parent)
{
    m_label = Controls::fieldLabel({}, m_card);
    m_editor = Controls::textEditor(QStringLiteral("editor.notes"), KeloStudioStyle::headline, 0.24, m_card);
    stack()->addWidget(m_label);
    stack()->addWidget(m_editor);
    // QPlainTextEdit has no signal for user edits alone: textChanged also fires when code sets the
    // text. Comparing with the draft first keeps a text that came from the draft from being
    // written back as an edit.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        const VornSecureBuffer text = Controls::secretText(*m_editor);
        if (text.view() != m_state.draft().notes) {
            m_state.editDraft([&](VaultItem& draft) { Controls::replaceSecret(draft.notes, text.view()); });
        }
    });
    // Runs last because it uses both widgets; until then the label is empty and the editor has no
    // minimum height from this class.
    refresh();
}

void VaultItemEditorNotesSection::refresh()
{
    const VornLanguage language = m_settingsAndLinks.language();
    const bool isNote = m_state.draft().kind == VaultItemKind::secureNote;
    m_label->setText(isNote ? Controls::localized("Encrypted Note Content", "Şifreli Not İçeriği", language)
                            : Controls::localized("Notes", "Notlar", language));
    m_editor->setAccessibleName(m_label->text());
    m_editor->setMinimumHeight(isNote ? secureNoteMinimumHeight : notesMinimumHeight);
    Controls::setText(m_editor, m_state.draft().notes);
}
