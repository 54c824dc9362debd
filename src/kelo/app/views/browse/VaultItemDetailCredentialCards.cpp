/*
 * Builds the cards for logins, API tokens, payment cards, passkeys and notes, each wholly in its
 * constructor from the item passed in. Clicks take two ways out: copy and open handlers call the
 * view model with values copied from the item, while reveal and QR handlers only change flags in
 * the pane's VaultItemDetailUIState. The payment card reads its reveal flags while it is being
 * built and does not listen to them, so a flipped flag shows in a newly built view. The copy
 * handlers set up here take the stored text or a form derived from it, whatever is masked on
 * screen.
 */
#include "kelo/app/views/browse/VaultItemDetailCredentialCards.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioViewModel.h"
#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "kelo/app/views/browse/VaultBrowseText.h"
#include "kelo/app/views/browse/VaultFieldRow.h"
#include "kelo/app/views/browse/VaultItemDetailUIState.h"
#include "kelo/app/views/studio/KeloElidedLabel.h"
#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornRiverLayout.h"
#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/system/VornURLOpener.h"

namespace {

using VaultBrowseLook::qt;

// Sets the gap between a card's parts and returns the layout the card already owns, so callers add
// to it and must not delete it.
QVBoxLayout* credentialCardColumn(VornGlassCard& card, int spacing)
{
    card.contentLayout()->setSpacing(spacing);
    return card.contentLayout();
}

// The gradient card face with its accent hairline.
class VaultCardFace final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Paints the ground and the outline only; the labels and symbols are child widgets, which Qt
    // draws afterwards on top.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        // The gradient runs from corner to corner of the current size, so it stretches with the
        // face instead of being cut off.
        QLinearGradient ground(bounds.topLeft(), bounds.bottomRight());
        ground.setColorAt(0, QColor(29, 120, 104));
        ground.setColorAt(0.5, QColor(15, 66, 69));
        ground.setColorAt(1, QColor(9, 31, 36));
        painter.fillPath(VornGlassPainting::roundedRect(bounds, 16), ground);
        painter.setPen(QPen(VaultBrowseLook::withOpacity(VaultBrowseLook::accent(), 0.45), 1.2));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so half of its 1.2 width would fall outside the widget and
        // be clipped. Moving the path in by 0.6 keeps the line whole, and the radius shrinks with
        // it, 16 - 0.6 = 15.4, to stay parallel to the corner of the fill.
        painter.drawPath(VornGlassPainting::roundedRect(bounds.adjusted(0.6, 0.6, -0.6, -0.6), 15.4));
    }
};

// Stacks a small caption over a value and returns the column, owned by parent. The caption is
// decoded as Latin-1, so letters outside that set, such as ş or ı, can't be passed in it; the
// value goes through qt instead.
QWidget* captionedValue(const char* caption, const std::string& value, const QFont& valueFont, const QColor& colour,
                        QWidget* parent)
{
    auto* column = new QWidget(parent);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addWidget(VaultBrowseLook::label(QString::fromLatin1(caption), 9, QFont::Bold, VornGlassTokens::textMuted(),
                                            true, column));
    QLabel* shown = VaultBrowseLook::label(qt(value), valueFont.pointSizeF(), QFont::Normal, colour, false, column);
    // The label was built with weight Normal and only the size of valueFont. Setting the full font
    // afterwards brings back the rest of the caller's choice, such as DemiBold and the fixed-width
    // face.
    shown->setFont(valueFont);
    shown->setAccessibleName(QString::fromLatin1(caption));
    stack->addWidget(shown);
    return column;
}

} // namespace

// Lays out the user name, the secret block and then the URL row. The URL part comes last because
// the constructor returns early without a URL, so a part meant for every login must go above that
// check.
VaultLoginDetailCard::VaultLoginDetailCard(const VaultItem& item, KeloStudioViewModel& viewModel,
                                           VaultItemDetailUIState& uiState, QWidget* parent)
    : VornGlassCard(16, 14, parent)
{
    setAccessibleName(QStringLiteral("Login"));
    QVBoxLayout* column = credentialCardColumn(*this, 14);
    // The handler holds its own copy of the name, as item may be gone by the time of a click.
    // VaultFieldRow gives an empty value no copy button, so the handler can't be reached then.
    column->addWidget(new VaultFieldRow(
        viewModel.settingsAndLinks().t("Username / Email", "Kullanıcı Adı / E-posta"), item.username, false,
        [&viewModel, value = item.username] { viewModel.context().copyPlain(value, "Username"); }, this));
    column->addWidget(VaultBrowseLook::divider(this));
    // The third argument labels the copy: a title of Mail gives "Mail Password". The block gets
    // uiState because its masking follows the shared reveal flag, not a state of its own.
    column->addWidget(new VaultSecretPasswordBlock(viewModel.settingsAndLinks().t("Password", "Parola"), item.password,
                                                   item.title + " Password", viewModel, uiState, this));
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
    // Shows the URL as stored and lets it be selected, while the Open button below works with the
    // text that openURLText derives from it.
    auto* url = new VaultBrowseLook::WrappedText(VornWidgetText::itemText(item.url), VaultBrowseLook::font(VaultBrowseLook::callout, QFont::Normal, true),
                                                 VaultBrowseLook::accent(), true, this);
    url->setAccessibleName(QStringLiteral("URL"));
    urlColumn->addWidget(url);
    row->addLayout(urlColumn, 1);

    auto* qr = new VaultBrowseLook::GlassButton("qrcode", QString(), false, this);
    qr->setObjectName(QStringLiteral("qr-url"));
    qr->setToolTip(qt(viewModel.settingsAndLinks().t("Show QR for URL", "URL için QR Göster")));
    qr->setAccessibleName(qr->toolTip());
    // Only raises the flag in the pane's state; this card neither draws the code nor lowers the
    // flag again.
    QObject::connect(qr, &QPushButton::clicked, &uiState, [&uiState] { uiState.setShowURLQR(true); });
    row->addWidget(qr, 0, Qt::AlignVCenter);

    // Only web addresses leave the application; any other scheme stays on screen.
    const std::string target = VaultBrowseText::openURLText(item.url);
    auto* open =
        new VaultBrowseLook::GlassButton("safari", qt(viewModel.settingsAndLinks().t("Open", "Aç")), false, this);
    // The same target is tested here and handed over on click, so the button can't be enabled for
    // one address and open another. An ftp address, for example, leaves it disabled, with the
    // reason as its tooltip.
    open->setEnabled(VornURLOpener::isOpenable(target));
    if (!open->isEnabled()) {
        open->setToolTip(qt(viewModel.settingsAndLinks().t("Only http and https addresses open in the browser.",
                                                           "Tarayıcıda yalnızca http ve https adresleri açılır.")));
    }
    QObject::connect(open, &QPushButton::clicked, &viewModel,
                     [&viewModel, target] { (void)viewModel.settingsAndLinks().openWebURL(target); });
    row->addWidget(open, 0, Qt::AlignVCenter);
}

// An API token uses the same item fields as a login: username holds the key ID or scope, and
// password holds the token itself.
VaultAPITokenDetailCard::VaultAPITokenDetailCard(const VaultItem& item, KeloStudioViewModel& viewModel,
                                                 VaultItemDetailUIState& uiState, QWidget* parent)
    : VornGlassCard(16, 14, parent)
{
    setAccessibleName(QStringLiteral("API Token"));
    QVBoxLayout* column = credentialCardColumn(*this, 14);
    if (!item.username.empty()) {
        column->addWidget(new VaultFieldRow(
            viewModel.settingsAndLinks().t("Key ID / Scope", "Anahtar Kimliği / Kapsam"), item.username, false,
            [&viewModel, value = item.username] { viewModel.context().copyPlain(value, "Key ID"); }, this));
        // The divider belongs to the condition: without a key ID the card starts with the secret
        // block and needs no line above it.
        column->addWidget(VaultBrowseLook::divider(this));
    }
    column->addWidget(new VaultSecretPasswordBlock(
        viewModel.settingsAndLinks().t("API Secret / Bearer Token", "API Sırrı / Bearer Token"), item.password,
        item.title + " Token", viewModel, uiState, this));
}

// Builds the face first and the buttons below it. revealSecret governs the number and
// revealCardCVV the CVV, so either can be shown while the other stays masked.
VaultPaymentCardDetailView::VaultPaymentCardDetailView(const VaultItem& item, KeloStudioViewModel& viewModel,
                                                       VaultItemDetailUIState& uiState, QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Payment Card"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* face = new VaultCardFace(this);
    // This maximum works together with the stretch factors of faceRow below. The inner margins of
    // 22 on each side leave at most 430 - 44 = 386 for the content.
    face->setMaximumWidth(430);
    face->setMinimumHeight(205);
    face->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* content = new QVBoxLayout(face);
    content->setContentsMargins(22, 22, 22, 22);
    content->setSpacing(18);
    auto* top = new QHBoxLayout();
    top->addWidget(new VaultBrowseLook::SymbolView("creditcard.fill", 22, VaultBrowseLook::accent(), face));
    top->addStretch(1);
    top->addWidget(VaultBrowseLook::label(QStringLiteral("VORNKELO CARD"), VaultBrowseLook::caption2, QFont::Bold,
                                          VornGlassTokens::textSecondary(), true, face));
    content->addLayout(top);

    // While masked, only the text from maskedCardNumber goes into the label, so the widget does
    // not hold the stored number in full behind a visual cover.
    const std::string number =
        uiState.revealSecret() ? item.cardNumber : VaultBrowseText::maskedCardNumber(item.cardNumber);
    QFont numberFont = VaultBrowseLook::font(20, QFont::Bold, true);
    numberFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    // Selection follows the reveal flag: the revealed number can be marked, the mask can't.
    auto* numberLine = new VaultBrowseLook::WrappedText(qt(number), numberFont, Qt::white, uiState.revealSecret(), face);
    numberLine->setAccessibleName(QStringLiteral("Card Number"));
    content->addWidget(numberLine);
    content->addStretch(1);

    auto* bottom = new QHBoxLayout();
    const QFont callout = VaultBrowseLook::font(VaultBrowseLook::callout, QFont::DemiBold);
    const QFont calloutMono = VaultBrowseLook::font(VaultBrowseLook::callout, QFont::DemiBold, true);
    // The holder's name gives way first in a narrow face.
    auto* holder = new QWidget(face);
    auto* holderStack = new QVBoxLayout(holder);
    holderStack->setContentsMargins(0, 0, 0, 0);
    holderStack->setSpacing(2);
    holderStack->addWidget(VaultBrowseLook::label(QStringLiteral("CARDHOLDER"), 9, QFont::Bold, VornGlassTokens::textMuted(),
                                                  true, holder));
    auto* holderName = VaultBrowseLook::elidedLabel(qt(VaultBrowseText::orDash(item.cardHolder)), VaultBrowseLook::callout,
                                                    QFont::DemiBold, Qt::white, false, Qt::ElideRight, holder);
    holderName->setAccessibleName(QStringLiteral("CARDHOLDER"));
    holderStack->addWidget(holderName);
    bottom->addWidget(holder, 1);
    bottom->addSpacing(12);
    bottom->addWidget(captionedValue("EXPIRES", VaultBrowseText::orDash(item.cardExpiry), calloutMono, Qt::white, face));
    bottom->addSpacing(18);
    // cvvShown gets the stored CVV together with its flag and returns the text to show. Only
    // revealCardCVV counts here, so revealing the number does not open the CVV.
    bottom->addWidget(captionedValue("CVV", VaultBrowseText::cvvShown(item.cardCVV, uiState.revealCardCVV()), calloutMono,
                                     VaultBrowseLook::accent(), face));
    content->addLayout(bottom);
    // As wide as offered up to its maximum, centred beyond that.
    auto* faceRow = new QHBoxLayout();
    // A stretch of 1000 against 1 on each side gives the face nearly all the width: of 400 offered
    // it gets about 399. At 800 it stops at its maximum of 430, and the two side stretches share
    // the other 370, 185 each.
    faceRow->addStretch(1);
    faceRow->addWidget(face, 1000);
    faceRow->addStretch(1);
    column->addLayout(faceRow);

    // The four buttons wrap onto a second line in a narrow pane.
    auto* buttonRow = new QWidget(this);
    auto* buttons = new VornRiverLayout(buttonRow, 8, 8);
    const bool numberShown = uiState.revealSecret();
    auto* revealNumber = new VaultBrowseLook::GlassButton(
        numberShown ? "eye.slash" : "eye",
        qt(numberShown ? viewModel.settingsAndLinks().t("Mask Number", "Gizle")
                       : viewModel.settingsAndLinks().t("Reveal Number", "Numarayı Göster")),
        false, this);
    // The symbol and text were chosen from the state at build time, whereas the click reads the
    // flag afresh and flips whatever it is by then.
    QObject::connect(revealNumber, &QPushButton::clicked, &uiState,
                     [&uiState] { uiState.setRevealSecret(!uiState.revealSecret()); });
    buttons->addWidget(revealNumber);
    auto* revealCVV = new VaultBrowseLook::GlassButton(
        "lock.shield", uiState.revealCardCVV() ? QStringLiteral("Hide CVV") : QStringLiteral("Reveal CVV"), false, this);
    QObject::connect(revealCVV, &QPushButton::clicked, &uiState,
                     [&uiState] { uiState.setRevealCardCVV(!uiState.revealCardCVV()); });
    buttons->addWidget(revealCVV);
    auto* copyNumber = new VaultBrowseLook::PrimaryButton(
        "doc.on.doc", qt(viewModel.settingsAndLinks().t("Copy Number", "Numarayı Kopyala")), this);
    // Works while the number is masked, since the text comes from the item and not from the face.
    // cardNumberForCopy runs once, here, and the handler keeps its result.
    QObject::connect(copyNumber, &QPushButton::clicked, &viewModel,
                     [&viewModel, value = VaultBrowseText::cardNumberForCopy(item.cardNumber)] {
                         viewModel.context().copySecret(value, "Card Number");
                     });
    buttons->addWidget(copyNumber);
    auto* copyCVV = new VaultBrowseLook::GlassButton("", QStringLiteral("Copy CVV"), false, this);
    // The stored CVV is copied whether or not it is revealed at the moment.
    QObject::connect(copyCVV, &QPushButton::clicked, &viewModel,
                     [&viewModel, value = item.cardCVV] { viewModel.context().copySecret(value, "CVV"); });
    buttons->addWidget(copyCVV);
    column->addWidget(buttonRow);
}

// A passkey card takes no uiState because nothing in it is masked, so there is no reveal flag to
// read or flip.
VaultPasskeyDetailCard::VaultPasskeyDetailCard(const VaultItem& item, KeloStudioViewModel& viewModel, QWidget* parent)
    : VornGlassCard(16, 14, parent)
{
    setAccessibleName(QStringLiteral("Passkey"));
    QVBoxLayout* column = credentialCardColumn(*this, 12);
    column->addWidget(new VaultBrowseLook::SymbolLabel("person.badge.shield.checkmark.fill",
                                                       QStringLiteral("FIDO2 / WebAuthn Passkey"),
                                                       VaultBrowseLook::headline, QFont::DemiBold,
                                                       VaultBrowseLook::accent(), this));
    // The copy takes the stored RP ID, not the domain shown in its place.
    column->addWidget(new VaultFieldRow(
        "Relying Party ID (RP ID)", VaultBrowseText::rpIDDisplay(item), false,
        [&viewModel, value = item.passkeyRPID] { viewModel.context().copyPlain(value, "RP ID"); }, this));
    column->addWidget(VaultBrowseLook::divider(this));
    column->addWidget(new VaultFieldRow(
        viewModel.settingsAndLinks().t("Account Username", "Hesap Kullanıcı Adı"), item.username, false,
        [&viewModel, value = item.username] { viewModel.context().copyPlain(value, "Username"); }, this));
    column->addWidget(VaultBrowseLook::divider(this));
    // Shown openly but copied with copySecret, unlike the two rows above, which use copyPlain. An
    // empty credential ID leaves the row without a copy button.
    column->addWidget(new VaultFieldRow(
        "Credential ID", item.passkeyCredentialID, false,
        [&viewModel, value = item.passkeyCredentialID] { viewModel.context().copySecret(value, "Credential ID"); },
        this));
}

// Puts a heading with the copy button above the text of the note. The text is not masked, so no
// reveal flag is needed; only the copy is concealed.
VaultSecureNoteDetailCard::VaultSecureNoteDetailCard(const VaultItem& item, KeloStudioViewModel& viewModel,
                                                     QWidget* parent)
    : VornGlassCard(16, 14, parent)
{
    setAccessibleName(QStringLiteral("Secure Note"));
    QVBoxLayout* column = credentialCardColumn(*this, 10);
    auto* header = new QHBoxLayout();
    header->addWidget(new VaultBrowseLook::SymbolLabel(
                          "doc.text.fill", qt(viewModel.settingsAndLinks().t("Encrypted Note", "Şifreli Not")),
                          VaultBrowseLook::headline, QFont::DemiBold, VaultBrowseLook::accent(), this),
                      1);
    auto* copy = new VaultBrowseLook::GlassButton(
        "doc.on.doc", qt(viewModel.settingsAndLinks().t("Copy Concealed", "Gizli Kopyala")), false, this);
    // Takes the raw notes, so whatever orDash puts on screen for an empty note does not get into
    // the copy. The item's own title serves as the label of the copy.
    QObject::connect(copy, &QPushButton::clicked, &viewModel, [&viewModel, notes = item.notes, title = item.title] {
        viewModel.context().copySecret(notes, title);
    });
    header->addWidget(copy, 0, Qt::AlignVCenter);
    column->addLayout(header);
    auto* note = new VaultBrowseLook::WrappedText(VornWidgetText::itemLines(VaultBrowseText::orDash(item.notes)),
                                                  VaultBrowseLook::font(13, QFont::Normal, true),
                                                  VornGlassTokens::textPrimary(), true, this);
    note->setAccessibleName(QStringLiteral("Note"));
    column->addWidget(note);
}
