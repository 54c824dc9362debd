#include "kelo/app/views/browse/VaultItemRowView.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "kelo/core/crypto/OTPEngine.h"
#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"

namespace VaultItemRowView {

namespace {

constexpr double titlePoints = 13;
constexpr double starPoints = 9.5;
constexpr double symbolPoints = 14;
constexpr double quickSymbolPoints = 13;
constexpr double textSpacing = 3;
constexpr double badgeTopPadding = 1;
constexpr double pillPoints = 9.5;

// Glyph metrics are fixed per font, so they are measured once.
struct RowFonts {
    QFont title = VaultBrowseLook::font(titlePoints, QFont::DemiBold);
    QFont subtitle = VaultBrowseLook::font(VaultBrowseLook::caption);
    QFont pill = VaultBrowseLook::font(pillPoints, QFont::Bold, true);
    QFont code = VaultBrowseLook::font(11.5, QFont::Bold, true);
    double titleHeight = QFontMetricsF(title).height();
    double subtitleHeight = std::max(QFontMetricsF(subtitle).height(), QFontMetricsF(pill).height() + 4);
    double badgeHeight = std::max(14.0, QFontMetricsF(code).height()) + 6;
};

const RowFonts& rowFonts()
{
    static const RowFonts fonts;
    return fonts;
}

double pointsToPixels(double points) { return std::round(points * 96.0 / 72.0); }

// A capsule with a tag: the environment pill or the purge count.
double paintPill(QPainter& painter, double right, double centreY, const QString& text, const QColor& colour,
                 double fillOpacity, std::optional<double> strokeOpacity)
{
    const RowFonts& fonts = rowFonts();
    const QFontMetricsF metrics(fonts.pill);
    const double width = metrics.horizontalAdvance(text) + 12;
    const double height = metrics.height() + 4;
    const QRectF pill(right - width, centreY - height / 2, width, height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(VornGlassPainting::capsule(pill), VaultBrowseLook::withOpacity(colour, fillOpacity));
    if (strokeOpacity) {
        painter.setPen(QPen(VaultBrowseLook::withOpacity(colour, *strokeOpacity), 0.75));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(VornGlassPainting::capsule(pill.adjusted(0.375, 0.375, -0.375, -0.375)));
    }
    painter.setFont(fonts.pill);
    painter.setPen(colour);
    painter.drawText(pill, Qt::AlignCenter, text);
    painter.restore();
    return width;
}

void paintLiveCode(QPainter& painter, double left, double top, const OTPCodeSnapshot& snapshot)
{
    const RowFonts& fonts = rowFonts();
    const bool urgent = snapshot.remainingSeconds <= 5;
    const QColor tone = urgent ? VornGlassTokens::warning() : VaultBrowseLook::accent();
    const QString code = VaultBrowseLook::qt(snapshot.formattedCode());
    const double ring = 14;
    const double width = 7 + ring + 5 + QFontMetricsF(fonts.code).horizontalAdvance(code) + 7;
    const QRectF badge(left, top, width, fonts.badgeHeight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(VornGlassPainting::capsule(badge), VaultBrowseLook::withOpacity(VaultBrowseLook::accent(), 0.14));
    const QRectF circle(badge.left() + 7 + 1, badge.center().y() - ring / 2 + 1, ring - 2, ring - 2);
    painter.setPen(QPen(VornGlassTokens::surface3(), 2));
    painter.drawEllipse(circle);
    QPen arc(tone, 2);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    painter.drawArc(circle, 90 * 16, -static_cast<int>(std::lround(std::clamp(snapshot.progress, 0.0, 1.0) * 360 * 16)));
    painter.setFont(fonts.code);
    painter.setPen(urgent ? VornGlassTokens::warning() : QColor(Qt::white));
    painter.drawText(QRectF(circle.right() + 1 + 5, badge.top(), width, badge.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     code);
    painter.restore();
}

} // namespace

bool showsLiveCode(const VaultItem& item) { return item.hasTOTP() && !item.isTrashed(); }

double height(const VaultItem& item)
{
    const RowFonts& fonts = rowFonts();
    double text = fonts.titleHeight + textSpacing + fonts.subtitleHeight;
    if (showsLiveCode(item)) {
        text += textSpacing + badgeTopPadding + fonts.badgeHeight;
    }
    return std::ceil(2 * padding + std::max(tileSide, text));
}

std::optional<OTPCodeSnapshot> liveCode(const VaultItem& item, std::chrono::system_clock::time_point now)
{
    return OTPEngine::snapshot(item.totpURI, now);
}

QRectF quickActionRect(const QRectF& bounds)
{
    const double side = pointsToPixels(quickSymbolPoints) + 2 * quickActionPadding;
    return {bounds.right() - padding - side, bounds.center().y() - side / 2, side, side};
}

void paint(QPainter& painter, const QRectF& bounds, const VaultItem& item, const State& state)
{
    const RowFonts& fonts = rowFonts();
    const bool trashed = item.isTrashed();
    const QColor accent = VaultBrowseLook::accent();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QColor fill = VornGlassTokens::surface1();
    QColor stroke = VornGlassTokens::borderSubtle();
    if (state.isSelected) {
        fill = VornGlassTokens::surface3();
        stroke = VaultBrowseLook::withOpacity(accent, 0.55);
    } else if (state.isHovered) {
        fill = VornGlassTokens::surface2();
    }
    VornGlassPainting::fillWithHairline(painter, bounds, cornerRadius, fill, stroke);

    const QRectF tile(bounds.left() + padding, bounds.center().y() - tileSide / 2, tileSide, tileSide);
    painter.fillPath(VornGlassPainting::roundedRect(tile, tileRadius),
                     state.isSelected ? VaultBrowseLook::withOpacity(accent, 0.24) : VornGlassTokens::surface2());
    const QColor symbolColour = trashed ? VornGlassTokens::textMuted()
                                        : (state.isSelected ? accent : VornGlassTokens::textPrimary());
    const double symbolSide = pointsToPixels(symbolPoints);
    VornSymbolIcon::paint(painter,
                          QRectF(tile.center().x() - symbolSide / 2, tile.center().y() - symbolSide / 2, symbolSide,
                                 symbolSide),
                          VaultBrowseLook::qt(VaultItemKinds::symbolName(item.kind)), symbolColour);

    const double left = tile.right() + spacing;
    double right = bounds.right() - padding;
    if (state.isHovered) {
        right = quickActionRect(bounds).left() - spacing;
    }
    const double width = std::max(0.0, right - left);
    const bool liveCodeShown = showsLiveCode(item);
    double textHeight = fonts.titleHeight + textSpacing + fonts.subtitleHeight;
    if (liveCodeShown) {
        textHeight += textSpacing + badgeTopPadding + fonts.badgeHeight;
    }
    double y = bounds.center().y() - textHeight / 2;

    // Title with the favourite star.
    const bool star = item.isFavorite && !trashed;
    const double starSide = pointsToPixels(starPoints);
    const double titleRoom = std::max(0.0, width - (star ? starSide + 5 : 0));
    const QFontMetricsF titleMetrics(fonts.title);
    const QString title = titleMetrics.elidedText(VaultBrowseLook::qt(item.title), Qt::ElideRight, titleRoom);
    painter.setFont(fonts.title);
    painter.setPen(trashed ? VornGlassTokens::textSecondary() : QColor(Qt::white));
    painter.drawText(QRectF(left, y, titleRoom, fonts.titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (star) {
        const double starX = left + titleMetrics.horizontalAdvance(title) + 5;
        VornSymbolIcon::paint(painter, QRectF(starX, y + (fonts.titleHeight - starSide) / 2, starSide, starSide),
                              QStringLiteral("star.fill"), VornGlassTokens::warning());
    }
    y += fonts.titleHeight + textSpacing;

    // Subtitle, then the pill or the purge count at the trailing end.
    const double centreY = y + fonts.subtitleHeight / 2;
    double pillWidth = 0;
    if (trashed) {
        pillWidth = paintPill(painter, right, centreY,
                              VaultBrowseLook::qt(VaultBrowseText::purgeBadge(VaultBrowseText::purgeDays(item, state.now))),
                              VornGlassTokens::danger(), 0.16, std::nullopt);
    } else {
        const QColor colour = VaultBrowseLook::environmentColour(item.environment);
        pillWidth = paintPill(painter, right, centreY, VaultBrowseLook::qt(SecretEnvironments::shortTag(item.environment)),
                              colour, 0.16, 0.35);
    }
    const double subtitleRoom = std::max(0.0, width - pillWidth - 6);
    painter.setFont(fonts.subtitle);
    painter.setPen(VornGlassTokens::textSecondary());
    painter.drawText(QRectF(left, y, subtitleRoom, fonts.subtitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(fonts.subtitle)
                         .elidedText(VaultBrowseLook::qt(item.primarySubtitle()), Qt::ElideRight, subtitleRoom));
    y += fonts.subtitleHeight;

    if (liveCodeShown) {
        if (const std::optional<OTPCodeSnapshot> snapshot = liveCode(item, state.now)) {
            paintLiveCode(painter, left, y + textSpacing + badgeTopPadding, *snapshot);
        }
    }

    if (state.isHovered) {
        const VaultBrowseText::RowQuickAction action = VaultBrowseText::rowQuickAction(item);
        const QRectF button = quickActionRect(bounds);
        painter.setPen(Qt::NoPen);
        painter.setBrush(VornGlassTokens::surface2());
        painter.drawEllipse(button);
        const QColor colour = action == VaultBrowseText::RowQuickAction::restore ? VornGlassTokens::success() : accent;
        VornSymbolIcon::paint(painter, button.adjusted(quickActionPadding, quickActionPadding, -quickActionPadding,
                                                       -quickActionPadding),
                              VaultBrowseLook::qt(VaultBrowseText::rowQuickActionSymbol(action)), colour);
    }
    painter.restore();
}

} // namespace VaultItemRowView
