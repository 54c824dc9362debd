/*
 * Draws either an app's emblem or the three-piece suite mark, as the style asks. shownIdentity
 * makes that choice for both the accessible name and the painting; an identity goes to
 * VornAppEmblemView's painter, and none leads to drawSuiteMark. The polygons are stored in a
 * 64-unit space and scaled while the path is built, so the mark is drawn as vectors at any size.
 */
#include "vornkit/desktop/emblems/VornBrandMark.h"

#include <algorithm>
#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "vornkit/desktop/emblems/VornAppEmblemView.h"
#include "vornkit/desktop/emblems/VornEmblemRenderer.h"

namespace VornBrandMarkGeometry {

const Piece& topRightPiece()
{
    // Corners in outline order; the closing edge back to the first is added when drawing. The list
    // is built on the first call and then shared, so the returned reference stays valid.
    static const Piece piece{{31.95, 3.93}, {46.21, 12.7},  {46.21, 28.72}, {60.73, 37.39},
                             {49.34, 43.59}, {34.02, 34.57}, {34.07, 18.85}, {20.96, 10.63}};
    return piece;
}

const Piece& leftPiece()
{
    static const Piece piece{{17.69, 12.39}, {29.83, 19.8}, {29.83, 34.67}, {13.65, 44.25},
                             {13.71, 59.01}, {1.81, 51.66}, {1.86, 38.05}, {17.69, 28.47}};
    return piece;
}

const Piece& bottomRightPiece()
{
    static const Piece piece{{31.95, 38.1}, {48.48, 47.98}, {62.19, 40.27}, {62.19, 51.66},
                             {48.08, 60.07}, {31.9, 50.8},  {16.28, 59.62}, {16.33, 47.27}};
    return piece;
}

const std::array<Piece, 3>& allPieces()
{
    // Holds copies of the three lists, in the order they are painted.
    static const std::array<Piece, 3> pieces{topRightPiece(), leftPiece(), bottomRightPiece()};
    return pieces;
}

void drawSuiteMark(QPainter& painter, double width, double height)
{
    // Both gradients span the whole area, not one piece, so the shading runs on unbroken from
    // piece to piece.
    QLinearGradient base(0, 0, width, height);
    base.setColorAt(0, QColor(255, 255, 255));
    base.setColorAt(0.55, QColor(238, 241, 246));
    base.setColorAt(1, QColor(195, 202, 216));

    // Runs from the bottom left to the top right. It is fully transparent up to 0.3 and from 0.7
    // on, so the white shows as a band in the middle that peaks at 0.55 opacity.
    QLinearGradient sheen(0, height, width, 0);
    sheen.setColorAt(0, QColor(255, 255, 255, 0));
    sheen.setColorAt(0.3, QColor(255, 255, 255, 0));
    sheen.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, 0.55F));
    sheen.setColorAt(0.7, QColor(255, 255, 255, 0));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const Piece& piece : allPieces()) {
        // front() on an empty list is undefined, so such a piece is skipped.
        if (piece.empty()) {
            continue;
        }
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        // Each axis scales by itself: x 31.95 at a width of 32 becomes 31.95 * 32 / 64 = 15.975.
        // An area that isn't square therefore stretches the mark.
        path.moveTo(piece.front().first * width / viewBoxSize, piece.front().second * height / viewBoxSize);
        for (std::size_t i = 1; i < piece.size(); ++i) {
            path.lineTo(piece[i].first * width / viewBoxSize, piece[i].second * height / viewBoxSize);
        }
        path.closeSubpath();
        painter.fillPath(path, base);
        // The sheen must come second, as the opaque base would cover it.
        painter.fillPath(path, sheen);
    }
    painter.restore();
}

} // namespace VornBrandMarkGeometry

VornBrandMark::VornBrandMark(double size, VornBrandMarkStyle style, QWidget* parent)
    : QWidget(parent), m_size(size), m_style(style)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Looked up once for the accessible name, whereas each paint asks again.
    const auto identity = shownIdentity();
    setAccessibleName(identity ? QString::fromUtf8(VornAppIdentities::rawValue(*identity).data(),
                                                   static_cast<qsizetype>(VornAppIdentities::rawValue(*identity).size()))
                               : QStringLiteral("zarquel"));
    setFixedSize(sizeHint());
}

std::optional<VornAppIdentity> VornBrandMark::shownIdentity() const
{
    switch (m_style.kind) {
    case VornBrandMarkStyle::Kind::app: return m_style.identity;
    // Gathers the process's names afresh on each call, so a paint after the application name
    // changes can show another emblem.
    case VornBrandMarkStyle::Kind::currentApp: return VornAppIdentities::current();
    case VornBrandMarkStyle::Kind::zarquelSuite: return std::nullopt;
    }
    return std::nullopt;
}

// NaN needs its own test because clamp would hand it through, and casting it to int is undefined.
// Sizes are rounded up: 28.5 gives 29, 0.2 gives 1, and infinity gives the largest emblem side.
QSize VornBrandMark::sizeHint() const
{
    // Bounded like the emblem images, so a wild size never reaches the widget system or an allocation.
    const double size = std::isnan(m_size) ? VornEmblemRenderer::minimumPointSize
                                           : std::clamp(m_size, 1.0, double(VornEmblemRenderer::maximumPixelSize));
    const int side = static_cast<int>(std::ceil(size));
    return {side, side};
}

void VornBrandMark::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const auto identity = shownIdentity();
    if (identity) {
        // The emblem keeps its own colours here: it is not asked for as a template, so the white
        // tint goes unused.
        VornAppEmblemView::paintEmblem(painter, rect(), *identity, m_size, false, Qt::white);
        return;
    }
    const double side = std::min(width(), height());
    // The mark is drawn from the painter's origin, so the origin moves first to centre it. In an
    // area of 31 x 24 the side is 24 and the shift is 3.5 across and 0 down.
    painter.translate((width() - side) / 2, (height() - side) / 2);
    VornBrandMarkGeometry::drawSuiteMark(painter, side, side);
}
