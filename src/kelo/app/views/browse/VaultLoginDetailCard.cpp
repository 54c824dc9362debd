/*
 * Builds the detail card of a login: user name, password block and, if there is one, the web
 * address with its QR and open buttons. The constructor does all the work, reading the item once
 * and wiring each button to the object that carries out its action. Copying goes through the
 * studio context, the QR display through the UI state, and opening through the settings and links
 * object.
 */
#include "kelo/app/views/browse/VaultLoginDetailCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "kelo/app/views/browse/VaultBrowseLookGlassButton.h"
#include "kelo/app/views/browse/VaultBrowseLookWrappedText.h"
#include "kelo/app/views/browse/VaultBrowseText.h"
#include "kelo/app/views/browse/VaultFieldRow.h"
#include "kelo/app/views/browse/VaultItemDetailUIState.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/system/VornURLOpener.h"

namespace {

using VaultBrowseLook::qt;

} // namespace

// The widgets are parented to the card, so Qt deletes them with it. `context` is captured by
// reference in the copy action and must therefore outlive the card, whereas the user name is
// captured in a holder of its own and does not depend on `item` staying alive.
VaultLoginDetailCard::VaultLoginDetailCard(const VaultItem& item, KeloStudioContext& context,
                                           KeloStudioSettingsAndLinks& settingsAndLinks, VaultItemDetailUIState& uiState,
                                           QWidget* parent)
    : VornGlassCard(16, 14, parent)
{
    setAccessibleName(qt(VaultItemKinds::singularTitle(VaultItemKind::login, settingsAndLinks.language())));
    QVBoxLayout* column = VaultBrowseLook::cardColumn(*this, 14);
    column->addWidget(new VaultFieldRow(settingsAndLinks.t("Username / Email", "Kullanıcı Adı / E-posta"), item.username,
                                        false, settingsAndLinks.language(),
                                        [&context, value = VaultBrowseText::heldForCopy(item.username)] { context.copyPlain(value->view(), "Username"); },
                                        this));
    column->addWidget(VaultBrowseLook::divider(this));
    column->addWidget(new VaultSecretPasswordBlock(settingsAndLinks.t("Password", "Parola"), item.password,
                                                   item.title + " Password", context, settingsAndLinks, uiState, this));
    // Without an address the card ends after the password, with no trailing divider and no
    // disabled buttons.
    if (item.url.empty()) {
        return;
    }
    column->addWidget(VaultBrowseLook::divider(this));
    auto* row = new QHBoxLayout();
    column->addLayout(row);
    auto* urlColumn = new QVBoxLayout();
    urlColumn->setSpacing(2);
    urlColumn->addWidget(VaultBrowseLook::label(QStringLiteral("URL"), VaultBrowseLook::caption2, QFont::DemiBold,
                                                VornGlassTokens::textMuted(), false, this));
    auto* url = new VaultBrowseLook::WrappedText(VornWidgetText::itemText(item.url), VaultBrowseLook::font(VaultBrowseLook::callout, QFont::Normal, true),
                                                 VaultBrowseLook::accent(), true, this);
    url->setAccessibleName(QStringLiteral("URL"));
    urlColumn->addWidget(url);
    // The stretch of 1 gives the address all spare width, while the buttons keep their own size at
    // its right.
    row->addLayout(urlColumn, 1);

    auto* qr = new VaultBrowseLook::GlassButton("qrcode", QString(), false, this);
    qr->setObjectName(QStringLiteral("qr-url"));
    qr->setToolTip(qt(settingsAndLinks.t("Show QR for URL", "URL için QR Göster")));
    // The button has no text, so the tooltip also serves as its name for screen readers.
    qr->setAccessibleName(qr->toolTip());
    // Naming uiState as the context object ends the connection when it is destroyed, so a late
    // click cannot reach a dead reference.
    QObject::connect(qr, &QPushButton::clicked, &uiState, [&uiState] { uiState.setShowURLQR(true); });
    row->addWidget(qr, 0, Qt::AlignVCenter);

    // Only web addresses leave the application; any other scheme stays on screen.
    const std::string target = VaultBrowseText::openURLText(item.url);
    // The enabled state is decided once, from the same `target` that a click hands on, so what was
    // checked is what gets opened.
    auto* open = new VaultBrowseLook::GlassButton("safari", qt(settingsAndLinks.t("Open", "Aç")), false, this);
    open->setEnabled(VornURLOpener::isOpenable(target));
    if (!open->isEnabled()) {
        open->setToolTip(qt(settingsAndLinks.t("Only http and https addresses open in the browser.",
                                        "Tarayıcıda yalnızca http ve https adresleri açılır.")));
    }
    // `target` is copied into the lambda because the local string is gone once the constructor
    // returns.
    QObject::connect(open, &QPushButton::clicked, &settingsAndLinks,
                     [&settingsAndLinks, target] { (void)settingsAndLinks.openWebURL(target); });
    row->addWidget(open, 0, Qt::AlignVCenter);
}
