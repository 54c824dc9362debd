/*
 * Lays out the card once from the item, with no later refresh: an optional key row with its
 * divider, then the secret block. The row copies through the context, while the block receives the
 * context, the settings and the pane's state by reference.
 */
#include "kelo/app/views/browse/VaultAPITokenDetailCard.h"

#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "kelo/app/views/browse/VaultBrowseText.h"
#include "kelo/app/views/browse/VaultFieldRow.h"

VaultAPITokenDetailCard::VaultAPITokenDetailCard(const VaultItem& item, KeloStudioContext& context,
                                                 KeloStudioSettingsAndLinks& settingsAndLinks,
                                                 VaultItemDetailUIState& uiState, QWidget* parent)
    : VornGlassCard(16, 14, parent)
{
    setAccessibleName(
        VaultBrowseLook::qt(VaultItemKinds::singularTitle(VaultItemKind::apiToken, settingsAndLinks.language())));
    QVBoxLayout* column = VaultBrowseLook::cardColumn(*this, 14);
    // The row and its divider are left out together, so without a user name the card starts with
    // the secret block and no stray line.
    if (!item.username.empty()) {
        column->addWidget(new VaultFieldRow(settingsAndLinks.t("Key ID / Scope", "Anahtar Kimliği / Kapsam"), item.username,
                                            false, settingsAndLinks.language(),
                                            [&context, value = VaultBrowseText::heldForCopy(item.username)] { context.copyPlain(value->view(), "Key ID"); },
                                            this));
        column->addWidget(VaultBrowseLook::divider(this));
    }
    // The third argument joins the title and a suffix: an item titled "Mail" gives "Mail Token".
    column->addWidget(new VaultSecretPasswordBlock(settingsAndLinks.t("API Secret / Bearer Token", "API Sırrı / Bearer Token"),
                                                   item.password, item.title + " Token", context, settingsAndLinks, uiState, this));
}
