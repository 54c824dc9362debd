#pragma once

#include <QtWidgets/QWidget>

class KeloStudioSettingsAndLinks;
class QVBoxLayout;
class VaultItemEditorUIState;
class VornGlassCard;

// What every card of the item editor stands on: the editor's state, the settings (for the language) and one
// glass card that fills the section, its stack spaced as the card asks.
class VaultItemEditorSection : public QWidget {
protected:
    VaultItemEditorSection(VaultItemEditorUIState& state, KeloStudioSettingsAndLinks& settingsAndLinks, int spacing,
                           QWidget* parent);

    [[nodiscard]] QVBoxLayout* stack() const;

    VaultItemEditorUIState& m_state;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    VornGlassCard* m_card;
};
