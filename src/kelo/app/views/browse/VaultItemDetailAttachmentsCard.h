#pragma once

#include "kelo/core/models/VaultItem.h"
#include "vornkit/desktop/design/VornGlassCard.h"

class KeloStudioContext;
class KeloStudioItems;
class KeloStudioSettingsAndLinks;

// The item's attached files, each with its size and checksum and the copy-checksum, save and remove buttons, or a
// hint on what can be attached; "Add File…" while the item is not in the trash (then nothing can be removed).
class VaultItemDetailAttachmentsCard final : public VornGlassCard {
public:
    VaultItemDetailAttachmentsCard(const VaultItem& item, KeloStudioContext& context, KeloStudioItems& items,
                                   KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent = nullptr);
};
