#pragma once

#include <QWidget>

#include "kelo/core/models/VaultItem.h"
#include "vornkit/desktop/design/VornGlassCard.h"

class KeloStudioContext;
class KeloStudioSettingsAndLinks;

// The whole note, selectable, with one concealed copy.
// Read-only: copies go through the view model.
class VaultSecureNoteDetailCard final : public VornGlassCard {
public:
    VaultSecureNoteDetailCard(const VaultItem& item, KeloStudioContext& context,
                              KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent = nullptr);
};
