#pragma once

#include <QWidget>

#include "kelo/core/models/VaultItem.h"
#include "vornkit/desktop/design/VornGlassCard.h"

class KeloStudioContext;
class KeloStudioSettingsAndLinks;
class VaultItemDetailUIState;

// Key ID (when set) and the token in a password block.
// Read-only: copies go through the view model (secrets concealed), reveals through the pane's flags.
class VaultAPITokenDetailCard final : public VornGlassCard {
public:
    VaultAPITokenDetailCard(const VaultItem& item, KeloStudioContext& context,
                            KeloStudioSettingsAndLinks& settingsAndLinks, VaultItemDetailUIState& uiState,
                            QWidget* parent = nullptr);
};
