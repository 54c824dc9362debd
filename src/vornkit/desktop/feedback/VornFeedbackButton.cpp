/*
 * Opens the feedback page on a click, in two looks that are produced in different ways. The
 * labelled pill is an ordinary QPushButton shaped by a style sheet, while the compact icon carries
 * no button text and is measured and painted here. sizeHint and paintEvent therefore branch on the
 * style in the same way and have to stay in step.
 */
#include "vornkit/desktop/feedback/VornFeedbackButton.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/feedback/VornFeedbackLook.h"
#include "vornkit/feedback/VornFeedbackService.h"
#include "vornkit/language/VornText.h"

namespace {

constexpr double compactPoints = 10;
constexpr double compactHorizontalPadding = 6.5;
constexpr double compactVerticalPadding = 3;

} // namespace

VornFeedbackButton::VornFeedbackButton(std::string appName, VornAppVersion version, VornFeedbackKind kind,
                                       VornLanguage language, VornFeedbackButtonStyle style,
                                       std::optional<std::string> baseURL, QWidget* parent, VornURLOpener* opener)
    : QPushButton(parent), m_appName(std::move(appName)), m_version(std::move(version)), m_kind(kind),
      m_language(language), m_style(style), m_baseURL(std::move(baseURL)),
      m_opener(opener != nullptr ? opener : &VornFeedbackLook::desktopBrowser())
{
    setToolTip(tooltipText(language));
    setCursor(Qt::PointingHandCursor);
    if (style == VornFeedbackButtonStyle::compactIcon) {
        // The compact look never sets a button text, so without this name a screen reader would
        // have nothing to announce.
        setAccessibleName(tooltipText(language));
        QFont font = this->font();
        font.setPointSizeF(compactPoints);
        font.setWeight(QFont::DemiBold);
        // The font is stored on the widget because sizeHint measures with it and paintEvent draws
        // with it; setting it in only one of them would clip or misplace the glyph.
        setFont(font);
        setFlat(true);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        // The text is escaped last, after the symbol is joined on, so the "&" in the title shows
        // as a character instead of becoming a shortcut marker.
        setText(VornFeedbackLook::buttonText(VornFeedbackLook::withSymbol(symbol, titleText(language))));
        setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
                                     " padding: 6px 11px; font-size: %4pt; font-weight: 500; }"
                                     "QPushButton:pressed { background: %5; }")
                          .arg(VornFeedbackLook::css(VornGlassTokens::textPrimary()),
                               VornFeedbackLook::css(VornGlassTokens::surface2()),
                               VornFeedbackLook::css(VornGlassTokens::borderSubtle()),
                               QString::number(VornFeedbackLook::caption), VornFeedbackLook::css(VornGlassTokens::surface3())));
        // With a fixed policy a layout gives the button exactly its size hint, so it does not
        // stretch with the row.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    connect(this, &QPushButton::clicked, this, [this] { openPage(); });
}

QString VornFeedbackButton::tooltipText(VornLanguage language)
{
    return QString::fromStdString(vornText("Listening to you — Report a bug or share an idea",
                                           "Sizi dinliyoruz — Hata bildir veya fikir paylaş", language));
}

QString VornFeedbackButton::titleText(VornLanguage language)
{
    return QString::fromStdString(vornText("Send Feedback & Ideas", "Geri Bildirim & Fikir Gönder", language));
}

void VornFeedbackButton::openPage()
{
    // The constructor puts the desktop browser in place of a null opener, so the pointer can be
    // dereferenced without a check.
    VornFeedbackService::openInBrowser(m_appName, m_version, m_kind, m_language, m_baseURL, *m_opener);
}

QSize VornFeedbackButton::sizeHint() const
{
    if (m_style == VornFeedbackButtonStyle::labeledPill) {
        // The base class already counts the style sheet's padding and border into the hint.
        return QPushButton::sizeHint();
    }
    const QFontMetricsF metrics(font());
    const QString glyph = VornFeedbackLook::symbolGlyph(symbol);
    // Rounded up so that a fraction of a pixel never cuts the glyph. A glyph 12.2 wide gives 12.2
    // + 13 = 25.2, hence 26.
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(glyph) + 2 * compactHorizontalPadding)),
                 static_cast<int>(std::ceil(metrics.height() + 2 * compactVerticalPadding)));
}

void VornFeedbackButton::paintEvent(QPaintEvent* event)
{
    if (m_style == VornFeedbackButtonStyle::labeledPill) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    QPainterPath capsule;
    // A radius of half the height turns both ends into half circles.
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, VornGlassTokens::surface2());
    // A 1-pixel pen is centred on its path, so the path moves in by half a pixel; otherwise the
    // outer half of the line would fall outside the widget and be clipped.
    const QRectF inner = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    painter.setPen(QPen(VornGlassTokens::borderSubtle(), 1.0));
    // The painter's brush is still the default, which is none, so this draws the outline without
    // covering the fill.
    painter.drawPath(outline);
    painter.setPen(VornGlassTokens::textSecondary());
    painter.setFont(font());
    painter.drawText(bounds, Qt::AlignCenter, VornFeedbackLook::symbolGlyph(symbol));
}
