/*
 * Paints one list row straight onto a painter, and works out row heights from the same font
 * heights and gaps, so the height reported fits what is drawn. Renderer measures its off-screen
 * badge and pills once, at construction; paint() then lays down ground, tile, title, subtitle
 * line, live code and hover button in that order. Repeated drawings come from two pixmap hashes,
 * one for shared decorations and one for live-code badges. The hashes and the badge widget change
 * inside const methods, so painting belongs on the GUI thread.
 */
#include "kelo/app/views/browse/VaultItemRowView.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "kelo/app/viewmodels/KeloItemIndex.h"
#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "kelo/app/views/kit/EnvironmentBadgePill.h"
#include "kelo/app/views/kit/LiveTOTPRingBadge.h"
#include "kelo/core/crypto/OTPEngine.h"
#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornKeptDrawing.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace VaultItemRowView {

namespace {

constexpr double titlePoints = 13;
constexpr double starPoints = 9.5;
constexpr double symbolPoints = 14;
constexpr double quickSymbolPoints = 13;
constexpr double textSpacing = 3;
constexpr double badgeTopPadding = 1;
constexpr double pillPoints = 9.5;
// Row sizes come and go with the column's width; a handful of each kind of drawing is all a list shows at once.
constexpr qsizetype maximumDecorations = 96;
constexpr qsizetype maximumBadges = 32;

// The device pixels a drawing of `size` covers at `ratio`, whole pixels rounded up.
QSize pixelSize(QSizeF size, double ratio)
{
    // Rounding up keeps a fractional edge from being cut off: a tile of 34 at ratio 1.25 covers
    // 42.5 pixels and gets 43.
    return {static_cast<int>(std::ceil(size.width() * ratio)), static_cast<int>(std::ceil(size.height() * ratio))};
}

// Built on first use rather than at static initialisation, because a QFont needs the application
// object to exist. Measuring and drawing share this one font, so the height taken in the
// constructor fits the text painted later.
const QFont& titleFont()
{
    static const QFont font = VaultBrowseLook::font(titlePoints, QFont::DemiBold);
    return font;
}

const QFont& subtitleFont()
{
    static const QFont font = VaultBrowseLook::font(VaultBrowseLook::caption);
    return font;
}

// Converts at 96 dpi and rounds to whole pixels: 13 points is 17.33 and becomes 17, 9.5 becomes
// 13, 14 becomes 19.
double pointsToPixels(double points) { return std::round(points * 96.0 / 72.0); }

double pixelRatio(const QPainter& painter)
{
    return painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
}

// A badge widget drawn at a place in the row; it is never shown on screen itself.
void paintWidget(QPainter& painter, QWidget& widget, const QPointF& topLeft)
{
    // No layout ever sizes this widget, so it takes its size hint before each drawing.
    // DrawChildren alone leaves out the window background, which keeps the area around the badge
    // transparent.
    widget.resize(widget.sizeHint());
    painter.save();
    painter.translate(topLeft);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.restore();
}

// `right` is the capsule's trailing edge and `centreY` its middle. The 12 added to the text width
// must stay equal to the 12 in paint(), which measures the same text in the same font to decide
// how much room the subtitle keeps.
void paintPurgeCount(QPainter& painter, double right, double centreY, const QString& text)
{
    const QFont font = VaultBrowseLook::font(pillPoints, QFont::Bold, true);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text) + 12;
    const double height = metrics.height() + 4;
    const QRectF capsule(right - width, centreY - height / 2, width, height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(VornGlassPainting::capsule(capsule), VaultBrowseLook::withOpacity(VornGlassTokens::danger(), 0.16));
    painter.setFont(font);
    painter.setPen(VornGlassTokens::danger());
    painter.drawText(capsule, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace

// The snapshot passed here only gives the badge something to measure; paint() sets the real one
// before drawing.
Renderer::Renderer()
    : m_badge(std::make_unique<LiveTOTPRingBadge>(OTPCodeSnapshot{"000000", "000000", 30, 30, 1.0}, true))
{
    // The enum value is the array index, here and in paint(), so the values have to stay below the
    // size of allCases and be distinct.
    for (const SecretEnvironment environment : SecretEnvironments::allCases) {
        m_pills[static_cast<std::size_t>(environment)] = std::make_unique<EnvironmentBadgePill>(environment);
    }
    m_titleHeight = QFontMetricsF(titleFont()).height();
    double pillHeight = 0;
    for (const auto& pill : m_pills) {
        pillHeight = std::max(pillHeight, static_cast<double>(pill->sizeHint().height()));
    }
    // The pill sits on the subtitle's line, so the taller of the two sets the line's height: text
    // of 15 beside a pill of 18 gives 18.
    m_subtitleHeight = std::max(QFontMetricsF(subtitleFont()).height(), pillHeight);
    m_badgeHeight = m_badge->sizeHint().height();
}

// Defined here because the header only forward-declares the badge and pill types, and a unique_ptr
// needs the complete type to delete its object.
Renderer::~Renderer() = default;

// Everything that changes the look, apart from the ratio, must be part of `key`, or a drawing made
// for another state comes back. The reference points into the hash, so use it before the next
// call, which may clear or regrow the table.
template <typename Draw>
const QPixmap& Renderer::decoration(const QString& key, const QSizeF& size, double ratio, Draw&& draw) const
{
    const QString fullKey = key + QLatin1Char('@') + QString::number(ratio);
    if (const auto found = m_decorations.constFind(fullKey); found != m_decorations.cend()) {
        return *found;
    }
    // At 96 entries the whole hash is emptied instead of tracking which entry is oldest; the rows
    // still in view draw theirs again on the next paint.
    if (m_decorations.size() >= maximumDecorations) {
        m_decorations.clear();
    }
    QPixmap pixmap = VornKeptDrawing::pixmap(pixelSize(size, ratio), ratio, [&](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        draw(painter);
    });
    return *m_decorations.insert(fullKey, std::move(pixmap));
}

void Renderer::forgetDrawings() const
{
    forgetItemDrawings();
    m_decorations = {};
}

void Renderer::forgetItemDrawings() const
{
    // keys() returns a separate list, so removing entries does not disturb the loop.
    for (QString key : m_badges.keys()) {
        m_badges.remove(key);
        // The key held the code; overwritten once no other copy shares it.
        key.fill(QChar(0));
    }
}

double Renderer::height(const VaultItem& item) const { return height(KeloItemIndex::showsLiveCode(item)); }

// With a title of 17, a subtitle line of 18 and a badge of 20, the text is 17 + 3 + 18 = 38, above
// the tile's 34, so the row is 18 + 38 = 56; a live code adds 3 + 1 + 20 and makes it 80. paint()
// repeats this sum as its text height, so change both together.
double Renderer::height(bool liveCode) const
{
    double text = m_titleHeight + textSpacing + m_subtitleHeight;
    if (liveCode) {
        text += textSpacing + badgeTopPadding + m_badgeHeight;
    }
    return std::ceil(2 * padding + std::max(tileSide, text));
}

std::optional<OTPCodeSnapshot> liveCode(const VaultItem& item, std::chrono::system_clock::time_point now)
{
    return OTPEngine::snapshot(item.totpURI, now);
}

QString titleText(const VaultItem& item) { return VornWidgetText::itemText(item.title); }

QString subtitleText(const VaultItem& item, VornLanguage language)
{
    return VornWidgetText::itemPreview(item.primarySubtitle(language));
}

QRectF quickActionRect(const QRectF& bounds)
{
    // For a row 300 wide and 52 high at the origin, the side is 17 + 12 = 29 and the button starts
    // at x 262, y 11.5.
    const double side = pointsToPixels(quickSymbolPoints) + 2 * quickActionPadding;
    return {bounds.right() - padding - side, bounds.center().y() - side / 2, side, side};
}

void Renderer::paint(QPainter& painter, const QRectF& bounds, const VaultItem& item, const State& state) const
{
    const bool trashed = item.isTrashed();
    const QColor accent = VaultBrowseLook::accent();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const double ratio = pixelRatio(painter);
    QColor fill = VornGlassTokens::surface1();
    QColor stroke = VornGlassTokens::borderSubtle();
    if (state.isSelected) {
        fill = VornGlassTokens::surface3();
        stroke = VaultBrowseLook::withOpacity(accent, 0.55);
    } else if (state.isHovered) {
        fill = VornGlassTokens::surface2();
    }
    const QSizeF rowSize = bounds.size();
    // The ground spans the whole row, so its size belongs in the key and each new column width
    // makes a new entry. The two colours tell the selected, hovered and plain states apart.
    const QString groundKey = QStringLiteral("ground:%1:%2x%3:%4")
                                  .arg(fill.rgba())
                                  .arg(rowSize.width())
                                  .arg(rowSize.height())
                                  .arg(stroke.rgba());
    painter.drawPixmap(bounds.topLeft(), decoration(groundKey, rowSize, ratio, [&](QPainter& ground) {
        VornGlassPainting::fillWithHairline(ground, QRectF(QPointF(), rowSize), cornerRadius, fill, stroke);
    }));

    const QRectF tile(bounds.left() + padding, bounds.center().y() - tileSide / 2, tileSide, tileSide);
    const QColor tileColour = state.isSelected ? VaultBrowseLook::withOpacity(accent, 0.24) : VornGlassTokens::surface2();
    const QColor symbolColour = trashed ? VornGlassTokens::textMuted()
                                        : (state.isSelected ? accent : VornGlassTokens::textPrimary());
    const QString symbol = VaultBrowseLook::qt(VaultItemKinds::symbolName(item.kind));
    const QString tileKey =
        QStringLiteral("tile:%1:%2:%3").arg(symbol).arg(tileColour.rgba()).arg(symbolColour.rgba());
    // The tile is drawn from its own origin and only placed by tile.topLeft(), which is what lets
    // rows at different positions share it.
    painter.drawPixmap(tile.topLeft(), decoration(tileKey, tile.size(), ratio, [&](QPainter& drawn) {
        const QRectF local(QPointF(), tile.size());
        drawn.fillPath(VornGlassPainting::roundedRect(local, tileRadius), tileColour);
        const double symbolSide = pointsToPixels(symbolPoints);
        VornSymbolIcon::paint(drawn,
                              QRectF(local.center().x() - symbolSide / 2, local.center().y() - symbolSide / 2,
                                     symbolSide, symbolSide),
                              symbol, symbolColour);
    }));

    const double left = tile.right() + spacing;
    double right = bounds.right() - padding;
    // Hovering moves the trailing edge in front of the button, so title, subtitle and pill all
    // give way: in a row 300 wide it goes from 291 to 252.
    if (state.isHovered) {
        right = quickActionRect(bounds).left() - spacing;
    }
    const double width = std::max(0.0, right - left);
    const bool liveCodeShown = KeloItemIndex::showsLiveCode(item);
    double textHeight = m_titleHeight + textSpacing + m_subtitleHeight;
    if (liveCodeShown) {
        textHeight += textSpacing + badgeTopPadding + m_badgeHeight;
    }
    double y = bounds.center().y() - textHeight / 2;

    // Title with the favourite star.
    const bool star = item.isFavorite && !trashed;
    const double starSide = pointsToPixels(starPoints);
    // The star's room comes off before the title is cut: 13 pixels and a gap of 5, so a width of
    // 200 leaves 182. The star is then placed after the cut title's measured width, which keeps it
    // next to a short title instead of at the far edge.
    const double titleRoom = std::max(0.0, width - (star ? starSide + 5 : 0));
    const QFontMetricsF titleMetrics(titleFont());
    const QString title = titleMetrics.elidedText(titleText(item), Qt::ElideRight, titleRoom);
    painter.setFont(titleFont());
    painter.setPen(trashed ? VornGlassTokens::textSecondary() : QColor(Qt::white));
    painter.drawText(QRectF(left, y, titleRoom, m_titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (star) {
        const double starX = left + titleMetrics.horizontalAdvance(title) + 5;
        painter.drawPixmap(QPointF(starX, y + (m_titleHeight - starSide) / 2),
                           decoration(QStringLiteral("star"), QSizeF(starSide, starSide), ratio, [&](QPainter& drawn) {
                               VornSymbolIcon::paint(drawn, QRectF(0, 0, starSide, starSide),
                                                     QStringLiteral("star.fill"), VornGlassTokens::warning());
                           }));
    }
    y += m_titleHeight + textSpacing;

    // Subtitle, then the pill or the purge count at the trailing end.
    const double centreY = y + m_subtitleHeight / 2;
    double pillWidth = 0;
    if (trashed) {
        const QString count =
            VaultBrowseLook::qt(VaultBrowseText::purgeBadge(VaultBrowseText::purgeDays(item, state.now), state.language));
        pillWidth = QFontMetricsF(VaultBrowseLook::font(pillPoints, QFont::Bold, true)).horizontalAdvance(count) + 12;
        paintPurgeCount(painter, right, centreY, count);
    } else {
        EnvironmentBadgePill& pill = *m_pills[static_cast<std::size_t>(item.environment)];
        const QSize size = pill.sizeHint();
        pillWidth = size.width();
        // The label is part of the key, so a pill whose wording changes is drawn again instead of
        // showing the old text.
        const QString pillKey = QStringLiteral("pill:%1:%2").arg(static_cast<int>(item.environment)).arg(pill.labelText());
        painter.drawPixmap(QPointF(right - size.width(), centreY - size.height() / 2.0),
                           decoration(pillKey, QSizeF(size), ratio,
                                      [&](QPainter& drawn) { paintWidget(drawn, pill, QPointF()); }));
    }
    // A pill of 60 in a width of 200 leaves 134 for the subtitle; a column too narrow for both
    // leaves 0, never a negative width.
    const double subtitleRoom = std::max(0.0, width - pillWidth - 6);
    painter.setFont(subtitleFont());
    painter.setPen(VornGlassTokens::textSecondary());
    painter.drawText(QRectF(left, y, subtitleRoom, m_subtitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(subtitleFont())
                         .elidedText(subtitleText(item, state.language), Qt::ElideRight, subtitleRoom));
    y += m_subtitleHeight;

    if (liveCodeShown) {
        // The badge's room is already reserved by showsLiveCode(), so a seed that yields no
        // snapshot leaves that space blank and the row's height unchanged.
        if (const std::optional<OTPCodeSnapshot> snapshot = liveCode(item, state.now)) {
            // Drawn once per code, ring and colour; the widget's own painting through `render` is costly, and its
            // ring alone is enough spans for Qt to hand it to its thread pool.
            m_badge->setSnapshot(*snapshot);
            // The ring is counted in sixteenths of a degree, so a progress of 0.5 gives 2880, and
            // snapshots that round to the same step share one pixmap. isWarning() is asked of the
            // badge, so setSnapshot() has to come first.
            const QString key = QString::fromStdString(snapshot->formattedCode()) + QLatin1Char(':')
                + QString::number(std::lround(std::clamp(snapshot->progress, 0.0, 1.0) * 360 * 16)) + QLatin1Char(':')
                + QString::number(m_badge->isWarning() ? 1 : 0) + QLatin1Char('@') + QString::number(ratio);
            auto found = m_badges.constFind(key);
            if (found == m_badges.cend()) {
                // Emptying the hash invalidates `found`, which is why it is taken anew from the
                // insert below.
                if (m_badges.size() >= maximumBadges) {
                    forgetItemDrawings();
                }
                QPixmap drawn = VornKeptDrawing::pixmap(pixelSize(m_badge->sizeHint(), ratio), ratio,
                                                        [&](QPainter& badgePainter) {
                                                            paintWidget(badgePainter, *m_badge, QPointF());
                                                        });
                found = m_badges.insert(key, std::move(drawn));
            }
            painter.drawPixmap(QPointF(left, y + textSpacing + badgeTopPadding), *found);
        }
    }

    // Painted last, so it lies on top of the ground, and directly rather than through the kept
    // drawings. Taking the padding of 6 off each side of the 29-pixel circle leaves 17 for the
    // symbol.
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
