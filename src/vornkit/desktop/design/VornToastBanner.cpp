/*
 * Lays out and paints a one-line notice: an icon, a gap, then the message, inside a capsule with a
 * drop shadow. The constructor fixes the font first, and the size hints, the icon size and the
 * painting all measure that same font, so a capsule given its hinted width has room for the whole
 * message. setMessage swaps the text and the error state together and asks for a new layout and a
 * repaint; the symbol and its colour are worked out from the error state at paint time.
 */
#include "vornkit/desktop/design/VornToastBanner.h"

#include <cmath>

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"

namespace {

// The callout size of the desktop's text scale.
constexpr double calloutPointSize = 12;

} // namespace

VornToastBanner::VornToastBanner(const QString& message, bool isError, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
    , m_isError(isError)
{
    QFont calloutFont = font();
    calloutFont.setPointSizeF(calloutPointSize * VornGlassTokens::qtPointsPerDesignPoint);
    calloutFont.setWeight(QFont::Medium);
    setFont(calloutFont);
    setAttribute(Qt::WA_TranslucentBackground);
    // Narrower than its text, the message is cut with an ellipsis.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(message);

    // The widget takes ownership of the effect in setGraphicsEffect, so nothing here deletes it.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    QColor shadowColour(Qt::black);
    shadowColour.setAlphaF(static_cast<float>(shadowOpacity));
    shadow->setColor(shadowColour);
    // With a radius of 12 the blur comes to 24, and the offset moves the shadow down by 4, so it
    // reaches past the widget's own rectangle.
    shadow->setBlurRadius(2 * shadowRadius);
    shadow->setOffset(0, shadowOffsetY);
    setGraphicsEffect(shadow);
}

VornToastBanner::~VornToastBanner()
{
    // Hidden while its shadow still exists, so the parent repaints the shadow's area too; deleted while shown, the
    // shadow's margin would stay on screen.
    hide();
}

void VornToastBanner::setMessage(const QString& message, bool isError)
{
    m_message = message;
    m_isError = isError;
    setAccessibleName(message);
    // Announces the new size hint to a layout; a banner placed by hand keeps its old size until
    // its owner resizes it. The separate update() is needed because a message of equal width
    // changes no geometry and would otherwise not be repainted.
    updateGeometry();
    update();
}

QString VornToastBanner::symbolName() const
{
    return m_isError ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark.circle.fill");
}

QColor VornToastBanner::symbolColour() const
{
    return m_isError ? VornGlassTokens::warning() : VornGlassTokens::success();
}

double VornToastBanner::iconSize() const
{
    // Rounded up to whole units, so the icon is at least as tall as a text line and grows with the
    // font.
    return std::ceil(QFontMetricsF(font()).height());
}

QSize VornToastBanner::sizeHint() const
{
    // The terms here must match the offsets in paintEvent. With an icon of 17 and text 200.3 wide,
    // the width is 32 + 17 + 8 + 200.3 = 257.3, rounded up to 258; rounding down could make the
    // text a fraction too wide and elide it.
    const QFontMetricsF metrics(font());
    const double width = 2 * horizontalPadding + iconSize() + iconSpacing + metrics.horizontalAdvance(m_message);
    const double height = 2 * verticalPadding + std::max(iconSize(), metrics.height());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

QSize VornToastBanner::minimumSizeHint() const
{
    const QSize full = sizeHint();
    // Leaves room for about six average characters beside the icon. A message shorter than that
    // keeps its full width as the minimum, so the minimum never exceeds the size hint.
    const double shortest = 2 * horizontalPadding + iconSize() + iconSpacing + 6 * QFontMetricsF(font()).averageCharWidth();
    return {std::min(full.width(), static_cast<int>(std::ceil(shortest))), full.height()};
}

void VornToastBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds = QRectF(rect());
    QColor background(Qt::black);
    background.setAlphaF(static_cast<float>(backgroundOpacity));
    // A corner radius of half the height turns both ends into half circles.
    VornGlassPainting::fillWithHairline(painter, bounds, bounds.height() / 2, background,
                                        VornGlassTokens::borderSubtle());

    const double icon = iconSize();
    const QRectF iconRect(horizontalPadding, bounds.center().y() - icon / 2, icon, icon);
    VornSymbolIcon::paint(painter, iconRect, symbolName(), symbolColour());

    const double textLeft = iconRect.right() + iconSpacing;
    // With an icon of 17 the text starts at 16 + 17 + 8 = 41, so a banner 258 wide leaves 201 for
    // it. Narrower than its paddings and icon, the banner would give a negative width, which is
    // held at 0.
    const QRectF textRect(textLeft, 0, std::max(0.0, bounds.width() - textLeft - horizontalPadding), bounds.height());
    painter.setPen(Qt::white);
    painter.setFont(font());
    // drawText never interprets markup, so the message shows exactly as given.
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font()).elidedText(m_message, Qt::ElideRight, textRect.width()));
}
