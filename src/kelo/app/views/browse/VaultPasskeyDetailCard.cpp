/*
 * Lays out a stored passkey as a glass card: a heading, then three labelled rows with dividers
 * between them. The constructor does all the work in one pass, so the texts and their language are
 * those of the moment it ran. Each row receives the text to show and, separately, a closure that
 * performs its copy. Those closures reach the view model through a captured reference, so context
 * must outlive the card.
 */
#include "kelo/app/views/browse/VaultPasskeyDetailCard.h"

#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "kelo/app/views/browse/VaultBrowseLookSymbolLabel.h"
#include "kelo/app/views/browse/VaultBrowseText.h"
#include "kelo/app/views/browse/VaultFieldRow.h"

// item.passkey must be set, because it is dereferenced below without a test. The closures capture
// values taken from item, not item itself.
VaultPasskeyDetailCard::VaultPasskeyDetailCard(const VaultItem& item, KeloStudioContext& context,
                                               KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent)
    : VornGlassCard(16, 14, parent)
{
    setAccessibleName(
        VaultBrowseLook::qt(VaultItemKinds::singularTitle(VaultItemKind::passkey, settingsAndLinks.language())));
    QVBoxLayout* column = VaultBrowseLook::cardColumn(*this, 12);
    column->addWidget(new VaultBrowseLook::SymbolLabel("person.badge.shield.checkmark.fill",
                                                       QStringLiteral("FIDO2 / WebAuthn Passkey"),
                                                       VaultBrowseLook::headline, QFont::DemiBold,
                                                       VaultBrowseLook::accent(), this));
    // The copy takes the stored RP ID, not the domain shown in its place.
    column->addWidget(new VaultFieldRow(settingsAndLinks.t("Relying Party ID (RP ID)", "Bağlı Taraf Kimliği (RP ID)"),
                                        VaultBrowseText::rpIDDisplay(item), false, settingsAndLinks.language(),
                                        [&context, value = item.passkey->rpID] { context.copyPlain(value, "RP ID"); },
                                        this));
    column->addWidget(VaultBrowseLook::divider(this));
    // Display and copy both start from item.username here. heldForCopy runs now, while view() is
    // called only when the user copies.
    column->addWidget(new VaultFieldRow(settingsAndLinks.t("Account Username", "Hesap Kullanıcı Adı"), item.username, false,
                                        settingsAndLinks.language(),
                                        [&context, value = VaultBrowseText::heldForCopy(item.username)] { context.copyPlain(value->view(), "Username"); },
                                        this));
    column->addWidget(VaultBrowseLook::divider(this));
    column->addWidget(new VaultFieldRow(settingsAndLinks.t("Credential ID", "Kimlik Bilgisi Kimliği"),
                                        item.passkey->credentialID, false, settingsAndLinks.language(),
                                        [&context, value = VaultBrowseText::heldForCopy(item.passkey->credentialID)] {
                                            // The credential ID takes the copySecret path, while
                                            // the two rows above use copyPlain. Switching it to
                                            // copyPlain would lose the concealed handling.
                                            context.copySecret(value->view(), "Credential ID");
                                        },
                                        this));
}
