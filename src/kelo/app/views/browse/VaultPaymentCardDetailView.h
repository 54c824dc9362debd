#pragma once

#include <QWidget>

#include "kelo/core/models/VaultItem.h"

class KeloStudioContext;
class KeloStudioSettingsAndLinks;
class VaultItemDetailUIState;

// The card face with the masked or revealed number and CVV, and the reveal and copy buttons.
// Read-only: copies go through the view model (secrets concealed), reveals through the pane's flags.
class VaultPaymentCardDetailView final : public QWidget {
public:
    VaultPaymentCardDetailView(const VaultItem& item, KeloStudioContext& context,
                               KeloStudioSettingsAndLinks& settingsAndLinks, VaultItemDetailUIState& uiState,
                               QWidget* parent = nullptr);
};
