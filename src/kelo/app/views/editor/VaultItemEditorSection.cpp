/*
 * Builds the common frame of an editor section: a single card in a layout without margins, next to
 * references to the state and settings, which must both outlive the section.
 */
#include "kelo/app/views/editor/VaultItemEditorSection.h"

#include <QtWidgets/QVBoxLayout>

#include "kelo/app/views/editor/VaultItemEditorControls.h"
#include "vornkit/desktop/design/VornGlassCard.h"

VaultItemEditorSection::VaultItemEditorSection(VaultItemEditorUIState& state,
                                               KeloStudioSettingsAndLinks& settingsAndLinks, int spacing,
                                               QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_settingsAndLinks(settingsAndLinks)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = VaultItemEditorControls::sectionCard(spacing, this);
    outer->addWidget(m_card);
}

// Reads m_card, so a derived class may call it only once this constructor has run.
QVBoxLayout* VaultItemEditorSection::stack() const
{
    return m_card->contentLayout();
}
