/*
 * Draws a payment card as a gradient face with number, holder, expiry and CVV, and puts a wrapping
 * row of reveal and copy buttons under it. Two independent flags in uiState, one for the number
 * and one for the CVV, decide what the face shows; they are read while the constructor runs. The
 * reveal buttons only flip those flags, and nothing here listens for the change, so the new state
 * appears when the view is built again. Copies start from the item's own values and work the same
 * whether the face is masked or not.
 */
#include "kelo/app/views/browse/VaultPaymentCardDetailView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "kelo/app/views/browse/VaultBrowseLookGlassButton.h"
#include "kelo/app/views/browse/VaultBrowseLookPrimaryButton.h"
#include "kelo/app/views/browse/VaultBrowseLookSymbolView.h"
#include "kelo/app/views/browse/VaultBrowseLookWrappedText.h"
#include "kelo/app/views/browse/VaultBrowseText.h"
#include "kelo/app/views/browse/VaultItemDetailUIState.h"
#include "kelo/app/views/kit/KeloElidedLabel.h"
#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornRiverLayout.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace {

using VaultBrowseLook::qt;

// The gradient card face with its accent hairline.
class VaultCardFace final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the whole rounded rectangle first and strokes the hairline over it; the other order
    // would bury the line under the gradient.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        // Running from corner to corner makes the gradient diagonal, and its direction follows the
        // widget's proportions on each repaint.
        QLinearGradient ground(bounds.topLeft(), bounds.bottomRight());
        ground.setColorAt(0, QColor(29, 120, 104));
        ground.setColorAt(0.5, QColor(15, 66, 69));
        ground.setColorAt(1, QColor(9, 31, 36));
        painter.fillPath(VornGlassPainting::roundedRect(bounds, 16), ground);
        painter.setPen(QPen(VaultBrowseLook::withOpacity(VaultBrowseLook::accent(), 0.45), 1.2));
        painter.setBrush(Qt::NoBrush);
        // A stroke is centred on its path, so the path is inset by half the pen width: 1.2 / 2 =
        // 0.6. The line's outer edge then falls on the widget's border instead of being clipped.
        // The radius shrinks by the same amount, 16 - 0.6 = 15.4, which keeps the two curves
        // concentric. Change the pen width and both numbers must follow.
        painter.drawPath(VornGlassPainting::roundedRect(bounds.adjusted(0.6, 0.6, -0.6, -0.6), 15.4));
    }
};

// The value is named by its caption, as a screen reader should say it rather than shout it.
QWidget* captionedValue(const QString& caption, const QString& name, const std::string& value, const QFont& valueFont,
                        const QColor& colour, QWidget* parent)
{
    auto* column = new QWidget(parent);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addWidget(VaultBrowseLook::label(caption, 9, QFont::Bold, VornGlassTokens::textMuted(),
                                            true, column));
    QLabel* shown = VaultBrowseLook::label(VornWidgetText::itemText(value), valueFont.pointSizeF(), QFont::Normal, colour, false, column);
    // label() is given only a size and a normal weight, so the full font is set afterwards to
    // bring in the caller's weight and family.
    shown->setFont(valueFont);
    shown->setAccessibleName(name);
    stack->addWidget(shown);
    return column;
}

} // namespace

// item.card must be set, as it is dereferenced throughout. context and uiState are captured by
// reference in the click handlers.
VaultPaymentCardDetailView::VaultPaymentCardDetailView(const VaultItem& item, KeloStudioContext& context,
                                                       KeloStudioSettingsAndLinks& settingsAndLinks,
                                                       VaultItemDetailUIState& uiState, QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(qt(VaultItemKinds::singularTitle(VaultItemKind::paymentCard, settingsAndLinks.language())));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* face = new VaultCardFace(this);
    face->setMaximumWidth(430);
    face->setMinimumHeight(205);
    face->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* content = new QVBoxLayout(face);
    content->setContentsMargins(22, 22, 22, 22);
    content->setSpacing(18);
    auto* top = new QHBoxLayout();
    top->addWidget(new VaultBrowseLook::SymbolView("creditcard.fill", 22, VaultBrowseLook::accent(), face));
    top->addStretch(1);
    top->addWidget(VaultBrowseLook::label(qt(settingsAndLinks.t("VORNKELO CARD", "VORNKELO KART")), VaultBrowseLook::caption2, QFont::Bold,
                                          VornGlassTokens::textSecondary(), true, face));
    content->addLayout(top);

    // Masking happens before the text reaches the widget, so while the flag is off the label holds
    // only the masked string and not the full number.
    const std::string number =
        uiState.revealSecret() ? item.card->number : VaultBrowseText::maskedCardNumber(item.card->number);
    QFont numberFont = VaultBrowseLook::font(20, QFont::Bold, true);
    // Absolute spacing is in pixels and applies per character: a line of 19 characters grows by
    // about 28 pixels. Allow for that when changing the font size or the face's margins.
    numberFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    auto* numberLine = new VaultBrowseLook::WrappedText(VornWidgetText::itemText(number), numberFont, Qt::white, uiState.revealSecret(), face);
    numberLine->setAccessibleName(qt(settingsAndLinks.t("Card Number", "Kart Numarası")));
    content->addWidget(numberLine);
    // Takes up the spare height, so the holder, expiry and CVV row stays at the bottom edge when
    // the face is taller than its contents.
    content->addStretch(1);

    auto* bottom = new QHBoxLayout();
    const QFont callout = VaultBrowseLook::font(VaultBrowseLook::callout, QFont::DemiBold);
    const QFont calloutMono = VaultBrowseLook::font(VaultBrowseLook::callout, QFont::DemiBold, true);
    // The holder's name gives way first in a narrow face.
    auto* holder = new QWidget(face);
    auto* holderStack = new QVBoxLayout(holder);
    holderStack->setContentsMargins(0, 0, 0, 0);
    holderStack->setSpacing(2);
    holderStack->addWidget(VaultBrowseLook::label(qt(settingsAndLinks.t("CARDHOLDER", "KART SAHİBİ")), 9, QFont::Bold, VornGlassTokens::textMuted(),
                                                  true, holder));
    auto* holderName = VaultBrowseLook::elidedLabel(VornWidgetText::itemText(VaultBrowseText::orDash(item.card->holder)), VaultBrowseLook::callout,
                                                    QFont::DemiBold, Qt::white, false, Qt::ElideRight, holder);
    holderName->setAccessibleName(qt(settingsAndLinks.t("Cardholder", "Kart Sahibi")));
    holderStack->addWidget(holderName);
    // The holder is the only column with a stretch factor. It takes the width left over and so
    // keeps expiry and CVV at the right.
    bottom->addWidget(holder, 1);
    bottom->addSpacing(12);
    bottom->addWidget(captionedValue(qt(settingsAndLinks.t("EXPIRES", "SON KULLANMA")),
                                     qt(settingsAndLinks.t("Expires", "Son Kullanma")),
                                     VaultBrowseText::orDash(item.card->expiry), calloutMono, Qt::white, face));
    bottom->addSpacing(18);
    // The CVV follows its own flag, so revealing the number leaves it hidden, and the reverse.
    bottom->addWidget(captionedValue(QStringLiteral("CVV"), QStringLiteral("CVV"),
                                     VaultBrowseText::cvvShown(item.card->cvv, uiState.revealCardCVV()), calloutMono,
                                     VaultBrowseLook::accent(), face));
    content->addLayout(bottom);
    // As wide as offered up to its maximum, centred beyond that.
    auto* faceRow = new QHBoxLayout();
    faceRow->addStretch(1);
    // With stretches of 1, 1000 and 1 the face gets nearly all the width until it meets its
    // maximum of 430. In a 400 pixel row it is about 399 wide; in an 800 pixel row it stops at 430
    // and the two side stretches share the other 370, about 185 each. Equal stretches would shrink
    // the face long before the pane became narrow.
    faceRow->addWidget(face, 1000);
    faceRow->addStretch(1);
    column->addLayout(faceRow);

    // The four buttons wrap onto a second line in a narrow pane.
    auto* buttonRow = new QWidget(this);
    auto* buttons = new VornRiverLayout(buttonRow, 8, 8);
    // Fixes the icon and the caption for the life of this button; the click handler below reads
    // the flag afresh instead of using this copy.
    const bool numberShown = uiState.revealSecret();
    auto* revealNumber = new VaultBrowseLook::GlassButton(
        numberShown ? "eye.slash" : "eye",
        qt(numberShown ? settingsAndLinks.t("Mask Number", "Gizle") : settingsAndLinks.t("Reveal Number", "Numarayı Göster")), false,
        this);
    // Passing uiState as the receiver ends the connection when uiState is destroyed, so the
    // captured reference is not used after that.
    QObject::connect(revealNumber, &QPushButton::clicked, &uiState,
                     [&uiState] { uiState.setRevealSecret(!uiState.revealSecret()); });
    buttons->addWidget(revealNumber);
    auto* revealCVV = new VaultBrowseLook::GlassButton(
        "lock.shield", qt(uiState.revealCardCVV() ? settingsAndLinks.t("Hide CVV", "CVV'yi Gizle") : settingsAndLinks.t("Reveal CVV", "CVV'yi Göster")),
        false, this);
    QObject::connect(revealCVV, &QPushButton::clicked, &uiState,
                     [&uiState] { uiState.setRevealCardCVV(!uiState.revealCardCVV()); });
    buttons->addWidget(revealCVV);
    auto* copyNumber = new VaultBrowseLook::PrimaryButton("doc.on.doc", qt(settingsAndLinks.t("Copy Number", "Numarayı Kopyala")),
                                                          this);
    // The number is prepared by cardNumberForCopy from the stored value, never from the masked
    // string on the face. The closure keeps the held result, and context as receiver ties the
    // connection to the view model's lifetime.
    QObject::connect(copyNumber, &QPushButton::clicked, &context,
                     [&context, value = VaultBrowseText::heldForCopy(VaultBrowseText::cardNumberForCopy(item.card->number))] {
                         context.copySecret(value->view(), "Card Number");
                     });
    buttons->addWidget(copyNumber);
    auto* copyCVV = new VaultBrowseLook::GlassButton("", qt(settingsAndLinks.t("Copy CVV", "CVV'yi Kopyala")), false, this);
    QObject::connect(copyCVV, &QPushButton::clicked, &context,
                     [&context, value = VaultBrowseText::heldForCopy(item.card->cvv)] { context.copySecret(value->view(), "CVV"); });
    buttons->addWidget(copyCVV);
    column->addWidget(buttonRow);
}
