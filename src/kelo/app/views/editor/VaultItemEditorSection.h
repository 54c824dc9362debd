#pragma once

#include <QtWidgets/QWidget>

class KeloStudioViewModel;
class QVBoxLayout;
class VaultItemEditorUIState;
class VornGlassCard;

// What every card of the item editor stands on: the editor's state, the view model and one glass card that
// fills the section, its stack spaced as the card asks.
class VaultItemEditorSection : public QWidget {
protected:
    VaultItemEditorSection(VaultItemEditorUIState& state, KeloStudioViewModel& viewModel, int spacing,
                           QWidget* parent);

    [[nodiscard]] QVBoxLayout* stack() const;

    VaultItemEditorUIState& m_state;
    KeloStudioViewModel& m_viewModel;
    VornGlassCard* m_card;
};
