/*
 * Holds and paints one row of symbol, title and badge. The setters compare with the stored value
 * first and ask for a repaint only on a real change; paintEvent then derives fonts and positions
 * from that state. The title's room is worked out twice, in titleWidth() for shownTitle() and
 * again in paintEvent, so a change to one sum must be made in the other. The text is kept by
 * QAbstractButton in mnemonic form and goes through title() before it is measured or drawn.
 */
#include "kelo/app/views/kit/KeloSidebarRow.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace {

constexpr double sidebarBadgePaddingX = 6;
constexpr double sidebarBadgePaddingY = 1.5;

} // namespace

KeloSidebarRow::KeloSidebarRow(const QString& symbol, const QColor& accent, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_accent(accent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The keyboard can reach the row, but a click does not take the focus away from where the user
    // was.
    setFocusPolicy(Qt::TabFocus);
}

QString KeloSidebarRow::title() const
{
    return VornWidgetText::shownMnemonicText(text());
}

// The sidebar sets every row again whenever a count or the audit changes: a row that shows the same stays
// as it is, so a save neither lays out nor repaints the whole sidebar.
void KeloSidebarRow::setTitle(const QString& title)
{
    // Compared in escaped form because text() holds that form; the plain title would differ
    // whenever it contains an "&".
    const QString shown = VornWidgetText::escapedMnemonic(title);
    if (shown == text()) {
        return;
    }
    setText(shown);
    // Assistive tools get the plain title, without the escaping.
    setAccessibleName(title);
    updateGeometry();
    update();
}

void KeloSidebarRow::setBadge(std::optional<QString> badge)
{
    if (badge == m_badge) {
        return;
    }
    m_badge = std::move(badge);
    // Without a badge the description becomes empty, so an old count is not read out.
    setAccessibleDescription(m_badge.value_or(QString()));
    update();
}

void KeloSidebarRow::setAccent(const QColor& accent)
{
    if (accent == m_accent) {
        return;
    }
    m_accent = accent;
    update();
}

void KeloSidebarRow::setSelected(bool selected)
{
    if (selected != m_selected) {
        m_selected = selected;
        update();
    }
}

QFont KeloSidebarRow::titleFont() const
{
    return KeloStudioStyle::font(fontPointSize, m_selected ? QFont::DemiBold : QFont::Medium);
}

QFont KeloSidebarRow::badgeFont() const
{
    return KeloStudioStyle::font(10.5, QFont::DemiBold, true);
}

double KeloSidebarRow::badgeWidth() const
{
    // The padding counts on both sides: a badge text 14 wide gives 14 + 12 = 26. Without a badge
    // the width is 0.
    return m_badge ? QFontMetricsF(badgeFont()).horizontalAdvance(*m_badge) + 2 * sidebarBadgePaddingX : 0;
}

double KeloSidebarRow::titleWidth() const
{
    // In a row 200 wide with a badge of 26, the right edge is 200 - 9 - (26 + 9) = 156; less the 9
    // + 18 + 9 = 36 before the title, 120 remain. A very narrow row gives 0, not a negative width.
    const double right = width() - horizontalPadding - (m_badge ? badgeWidth() + spacing : 0);
    return std::max(0.0, right - (horizontalPadding + symbolFrameWidth + spacing));
}

QFont KeloSidebarRow::shownTitleFont(double width) const
{
    const QFont bold = titleFont();
    // Only a selected row can fall back: unselected, titleFont() is already the medium weight. A
    // title 124 wide in the bolder weight does not fit in 120 and is drawn in medium instead.
    if (!m_selected || QFontMetricsF(bold).horizontalAdvance(title()) <= width) {
        return bold;
    }
    return KeloStudioStyle::font(fontPointSize, QFont::Medium);
}

QString KeloSidebarRow::shownTitle() const
{
    const double width = titleWidth();
    return QFontMetricsF(shownTitleFont(width)).elidedText(title(), Qt::ElideRight, width);
}

QSize KeloSidebarRow::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    const double badge = badgeWidth();
    const double width = 2 * horizontalPadding + symbolFrameWidth + spacing + metrics.horizontalAdvance(title()) +
                         spacing + badge;
    // Rounded up, since cutting off a fraction would leave the title slightly short of room.
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height() + 2 * verticalPadding))};
}

QSize KeloSidebarRow::minimumSizeHint() const
{
    // Comes to 18 + 18 + 9 + 30 = 75 wide: the title may shrink to about 30 because it is elided
    // when painted. The height does not shrink.
    return {static_cast<int>(2 * horizontalPadding + symbolFrameWidth + spacing + 30), sizeHint().height()};
}

void KeloSidebarRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(rect());
    if (m_selected) {
        VornGlassPainting::fillWithHairline(painter, bounds, 8, VornGlassTokens::surface2(),
                                            KeloStudioStyle::withOpacity(m_accent, 0.35));
    }
    if (hasFocus()) {
        painter.setPen(QPen(VornGlassTokens::textMuted(), 1));
        painter.setBrush(Qt::NoBrush);
        // A pen 1 wide centred 1.5 inside the edge covers the strip from 1 to 2, so the focus ring
        // stays sharp and within the row.
        painter.drawPath(VornGlassPainting::roundedRect(bounds.adjusted(1.5, 1.5, -1.5, -1.5), 7));
    }
    const QFont title = titleFont();
    const QFontMetricsF metrics(title);
    // The symbol follows the font: a height of 16 gives round(12.8) = 13, centred in the 18 wide
    // frame at 9 + 2.5 = 11.5. The fixed frame keeps the titles of all rows on one left edge.
    const double symbolSide = std::round(metrics.height() * 0.8);
    double x = horizontalPadding;
    VornSymbolIcon::paint(painter,
                          QRectF(x + (symbolFrameWidth - symbolSide) / 2, bounds.center().y() - symbolSide / 2,
                                 symbolSide, symbolSide),
                          m_symbol, m_selected ? m_accent : VornGlassTokens::textSecondary());
    x += symbolFrameWidth + spacing;

    // Starts at the right padding and moves left past the badge, leaving the title what lies
    // between `x` and here.
    double right = bounds.width() - horizontalPadding;
    if (m_badge) {
        const QFont font = badgeFont();
        const QFontMetricsF badgeMetrics(font);
        const double badgeHeight = badgeMetrics.height() + 2 * sidebarBadgePaddingY;
        const QRectF badgeRect(right - badgeWidth(), bounds.center().y() - badgeHeight / 2, badgeWidth(), badgeHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_selected ? KeloStudioStyle::withOpacity(m_accent, 0.18) : VornGlassTokens::surface2());
        painter.drawPath(VornGlassPainting::capsule(badgeRect));
        painter.setFont(font);
        painter.setPen(m_selected ? m_accent : VornGlassTokens::textSecondary());
        painter.drawText(badgeRect, Qt::AlignCenter, *m_badge);
        right = badgeRect.left() - spacing;
    }
    const QRectF titleRect(x, 0, std::max(0.0, right - x), bounds.height());
    // Must be the font shownTitle() measures with, or the elided text would not match the width it
    // is drawn in.
    painter.setFont(shownTitleFont(titleRect.width()));
    painter.setPen(m_selected ? QColor(Qt::white) : KeloStudioStyle::withOpacity(VornGlassTokens::textPrimary(), 0.86));
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownTitle());
}
