#pragma once

#include "kelo/core/models/VaultItem.h"
#include "vornkit/desktop/design/VornGlassCard.h"

class KeloStudioEditorSheet;
class KeloStudioItems;
class KeloStudioSettingsAndLinks;

// The top card of the detail pane: the kind's tile, the title with its environment pill, the kind and the URL,
// the tags, and (unless the item is in the trash) favourite, edit and the menu with duplicate and move to trash.
// In a narrow pane the actions go under the title rather than squeezing it. The actions act on the item stored
// under its id when clicked: the pane keeps this card across saves that change nothing it shows.
class VaultItemDetailHeaderCard final : public VornGlassCard {
public:
    VaultItemDetailHeaderCard(const VaultItem& item, KeloStudioItems& items, KeloStudioEditorSheet& editorSheet,
                              KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent = nullptr);
};
