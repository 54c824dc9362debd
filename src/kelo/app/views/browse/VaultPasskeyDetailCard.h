#pragma once

#include <QWidget>

#include "kelo/core/models/VaultItem.h"
#include "vornkit/desktop/design/VornGlassCard.h"

class KeloStudioContext;
class KeloStudioSettingsAndLinks;

// RP ID, account user name and credential ID of a stored passkey description.
// Read-only: copies go through the view model.
class VaultPasskeyDetailCard final : public VornGlassCard {
public:
    VaultPasskeyDetailCard(const VaultItem& item, KeloStudioContext& context, KeloStudioSettingsAndLinks& settingsAndLinks,
                           QWidget* parent = nullptr);
};
