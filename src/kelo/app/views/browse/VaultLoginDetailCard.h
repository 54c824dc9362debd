#pragma once

#include <QWidget>

#include "kelo/core/models/VaultItem.h"
#include "vornkit/desktop/design/VornGlassCard.h"

class KeloStudioContext;
class KeloStudioSettingsAndLinks;
class VaultItemDetailUIState;

// Username, password block, and the URL with its QR code and an Open button (web addresses only).
// Read-only: copies go through the view model (secrets concealed), reveals through the pane's flags.
class VaultLoginDetailCard final : public VornGlassCard {
public:
    VaultLoginDetailCard(const VaultItem& item, KeloStudioContext& context, KeloStudioSettingsAndLinks& settingsAndLinks,
                         VaultItemDetailUIState& uiState, QWidget* parent = nullptr);
};
