/*
 * Builds emblem parts as hand-placed paths centred on x = 50 and paints them with shades taken
 * from the tone passed in. Three of the functions paint straight away, while the plain shield is
 * only returned as a path, so its caller chooses the paint. Nothing is kept between calls.
 */
#include "vornkit/desktop/emblems/VornFlatDraw.h"

#include <QPainter>

#include "vornkit/desktop/emblems/VornEmblemShapes.h"

namespace S = VornEmblemShapes;

namespace {

// The white-glass fold keeps 45 % of the sheet beneath it.
constexpr double foldCutoutStrength = 0.55;

} // namespace

namespace VornFlatDraw {

void displayFrame(QPainter& painter, const VornEmblemTone& tone)
{
    // The 3-unit outline is centred on this edge and reaches 1.5 beyond it: 21 - 1.5 = 19.5 on the
    // left and 79 + 1.5 = 80.5 on the right. That span of 61 is where displayFrameFit gets its 60
    // / 61, so the two must change together.
    const QPainterPath face = S::roundRect(21, 25, 58, 39, 8.5);
    S::fill(painter, face, tone.primaryAlpha(tone.isWhiteGlass() ? 0.16 : 0.11));
    S::stroke(painter, face, tone.primary(), 3);
    S::fill(painter, S::roundRect(38, 70, 24, 4.6, 2.3), tone.primaryAlpha(0.82));
}

void foldedSheet(QPainter& painter, const VornEmblemTone& tone)
{
    QPainterPath sheet = S::polyline({{33, 22}, {56, 22}, {73, 39}, {73, 72}});
    sheet.cubicTo(73, 75.3, 70.3, 78, 67, 78);
    sheet.lineTo(33, 78);
    sheet.cubicTo(29.7, 78, 27, 75.3, 27, 72);
    sheet.lineTo(27, 28);
    sheet.cubicTo(27, 24.7, 29.7, 22, 33, 22);
    sheet.closeSubpath();
    S::fill(painter, sheet, tone.primary());

    QPainterPath fold = S::polyline({{56, 22}, {56, 34}});
    fold.cubicTo(56, 36.8, 58.2, 39, 61, 39);
    fold.lineTo(73, 39);
    fold.closeSubpath();
    // Has to come after the sheet, because the cut-out erases from what is already painted.
    S::fill(painter, fold, tone.isWhiteGlass() ? VornFlatPaint::cutout(foldCutoutStrength) : tone.accent());
}

void splitShield(QPainter& painter, const VornEmblemTone& tone)
{
    QPainterPath left = S::polyline({{48.7, 23}, {27, 31.4}});
    left.cubicTo(27, 49.4, 33.8, 65.4, 48.7, 76);
    left.closeSubpath();
    S::fill(painter, left, tone.primary());

    // Mirrors the left half about x = 50: each x becomes 100 - x, so 33.8 turns into 66.2. A
    // change to one half needs the same change in the other.
    QPainterPath right = S::polyline({{51.3, 23}, {73, 31.4}});
    right.cubicTo(73, 49.4, 66.2, 65.4, 51.3, 76);
    right.closeSubpath();
    S::fill(painter, right, tone.mid());
}

QPainterPath shieldOutline()
{
    QPainterPath shield = S::polyline({{50, 22.5}, {73, 31.2}});
    // Runs down the right side to the tip, then up the left with mirrored control points; closing
    // the path adds the last slanted edge.
    shield.cubicTo(73, 49.6, 65.8, 65.8, 50, 76.5);
    shield.cubicTo(34.2, 65.8, 27, 49.6, 27, 31.2);
    shield.closeSubpath();
    return shield;
}

} // namespace VornFlatDraw
