/*
 * Draws tones and shared emblem shapes into transparent images, then checks single points of the
 * result. Points are given in canvas units centred on (50, 50): drawOnCanvas sets the renderer's
 * mapping on the painter, and pixelAt repeats the same arithmetic to find the pixel. Because the
 * image starts out transparent, the alpha at a point tells how strongly it was painted or how much
 * was cut out of it. The last test skips the mapping and looks only at the painter's state.
 */
#include <gtest/gtest.h>

#include "VornEmblemTestSupport.h"
#include "vornkit/desktop/emblems/VornEmblemShapes.h"
#include "vornkit/desktop/emblems/VornEmblemTone.h"
#include "vornkit/desktop/emblems/VornFlatDraw.h"

namespace {

using VornEmblemTestSupport::alphaAt;
using VornEmblemTestSupport::drawOnCanvas;
using VornEmblemTestSupport::pixelAt;
namespace S = VornEmblemShapes;

const VornEmblemTone flatTone = VornEmblemTone::flatLight(QColor(20, 90, 200), QColor(240, 120, 30));

class VornEmblemCanvasTest : public ::testing::Test {
protected:
    void SetUp() override { VornEmblemTestSupport::application(); }
};

TEST_F(VornEmblemCanvasTest, WhiteGlassToneCutsOutWhatAFlatTonePaints)
{
    const VornEmblemTone& glass = VornEmblemTone::whiteGlass();
    EXPECT_TRUE(glass.isWhiteGlass());
    EXPECT_NEAR(glass.primaryColor().alphaF(), 0.98, 1e-3);
    EXPECT_NEAR(glass.accentColor().alphaF(), 0.72, 1e-3);

    struct Case {
        double alpha;
        double strength;
    };
    // The three pairs fit alpha times 1.15 held between 0.55 and 1: 0.2 gives 0.23 and is raised
    // to 0.55, 0.6 gives 0.69, and 1.0 gives 1.15 and is lowered to 1.
    for (const Case c : {Case{0.2, 0.55}, Case{0.6, 0.69}, Case{1.0, 1.0}}) {
        SCOPED_TRACE(c.alpha);
        const VornFlatPaint paint = glass.cutout(c.alpha);
        EXPECT_EQ(paint.kind, VornFlatPaint::Kind::cutout);
        EXPECT_NEAR(paint.strength, c.strength, 1e-9);

        // A flat tone has no hole to cut, so the same call yields a pale colour that carries the
        // requested alpha unchanged.
        const VornFlatPaint pale = flatTone.cutout(c.alpha);
        EXPECT_EQ(pale.kind, VornFlatPaint::Kind::color);
        EXPECT_EQ(pale.color.red(), 238);
        EXPECT_EQ(pale.color.green(), 241);
        EXPECT_EQ(pale.color.blue(), 247);
        // QColor keeps its channels as integers, so alpha is compared to 1e-3, while the plain
        // double strength above can be held to 1e-9.
        EXPECT_NEAR(pale.color.alphaF(), c.alpha, 1e-3);
    }
    EXPECT_EQ(glass.onPrimaryAccent(), VornFlatPaint::cutout(0.86));
    EXPECT_EQ(flatTone.onPrimaryAccent(), flatTone.accent());
}

TEST_F(VornEmblemCanvasTest, SoftAndStrokeDependOnTheToneStyleButMidDoesNot)
{
    // Same two colours as flatTone, with only the style flag changed, so any difference in alpha
    // below comes from the style.
    const VornEmblemTone glassLike(flatTone.primaryColor(), flatTone.accentColor(), true);
    EXPECT_NEAR(glassLike.soft().color.alphaF(), 0.16, 1e-3);
    EXPECT_NEAR(flatTone.soft().color.alphaF(), 0.11, 1e-3);
    EXPECT_NEAR(glassLike.stroke().color.alphaF(), 0.42, 1e-3);
    EXPECT_NEAR(flatTone.stroke().color.alphaF(), 0.28, 1e-3);
    EXPECT_EQ(glassLike.mid(), flatTone.mid());
    EXPECT_NEAR(flatTone.mid().color.alphaF(), 0.46, 1e-3);
    // A new alpha replaces the colour's own.
    const VornEmblemTone halfPrimary = VornEmblemTone::flatLight(QColor(10, 20, 30, 128), Qt::white);
    // The colour's own alpha is 128/255, about 0.5. Multiplying would give about 0.4, so 0.8 shows
    // that the value is replaced.
    EXPECT_NEAR(halfPrimary.primaryAlpha(0.8).color.alphaF(), 0.8, 1e-3);
    EXPECT_EQ(halfPrimary.primaryAlpha(0.8).color.red(), 10);
}

TEST_F(VornEmblemCanvasTest, ACutOutErasesItsStrengthOfWhatLiesBeneathAndNothingElse)
{
    // Order matters here: the white square must exist before the two cut-outs can erase from it,
    // and the red fill comes last to show which mode the painter is left in.
    const QImage image = drawOnCanvas(200, [](QPainter& p) {
        S::fill(p, S::roundRect(20, 20, 60, 60, 0), VornFlatPaint::solid(Qt::white));
        S::fill(p, S::roundRect(30, 30, 10, 10, 0), VornFlatPaint::cutout(1.0));
        S::fill(p, S::roundRect(50, 30, 10, 10, 0), VornFlatPaint::cutout(0.5));
        S::fill(p, S::roundRect(60, 50, 10, 10, 0), VornFlatPaint::solid(QColor(255, 0, 0)));
    });
    EXPECT_EQ(alphaAt(image, 35, 35), 0);
    // Strength 0.5 leaves half of the opaque white, 255 * 0.5 = 127.5, hence the small tolerance.
    EXPECT_NEAR(alphaAt(image, 55, 35), 128, 2);
    EXPECT_EQ(alphaAt(image, 45, 45), 255);
    // The later colour fill drew normally: the erasing mode did not outlive its shape.
    EXPECT_EQ(pixelAt(image, 65, 55), qRgba(255, 0, 0, 255));
}

TEST_F(VornEmblemCanvasTest, ArcsRunClockwiseOnScreenFromStartToEnd)
{
    const auto strokedArc = [](double start, double end) {
        return drawOnCanvas(200, [&](QPainter& p) {
            S::stroke(p, S::arc(50, 50, 20, start, end), VornFlatPaint::solid(Qt::white), 3);
        });
    };
    const QPointF centre(50, 50);
    const QImage lowerRight = strokedArc(0, 90);
    EXPECT_GT(alphaAt(lowerRight, S::polar(centre, 20, 45).x(), S::polar(centre, 20, 45).y()), 200);
    // The points 64.1 and 35.9 are 50 plus and minus 20 * cos 45°, about 14.1, so each probe sits
    // on the circle in the middle of another quarter.
    EXPECT_EQ(alphaAt(lowerRight, 64.1, 35.9), 0);
    EXPECT_EQ(alphaAt(lowerRight, 35.9, 64.1), 0);
    // 90 degrees points down on the canvas.
    EXPECT_NEAR(S::polar(centre, 20, 90).y(), 70, 1e-9);

    // An end below the start wraps past 360: from the top to the right.
    const QImage upperRight = strokedArc(270, 0);
    EXPECT_GT(alphaAt(upperRight, 64.1, 35.9), 200);
    EXPECT_EQ(alphaAt(upperRight, 64.1, 64.1), 0);
    EXPECT_EQ(alphaAt(upperRight, 35.9, 35.9), 0);
}

TEST_F(VornEmblemCanvasTest, FoldedSheetKeepsFortyFivePercentUnderTheFoldInWhiteGlass)
{
    const QImage glass = drawOnCanvas(256, [](QPainter& p) { VornFlatDraw::foldedSheet(p, VornEmblemTone::whiteGlass()); });
    const int sheet = alphaAt(glass, 40, 60);
    EXPECT_NEAR(sheet, 250, 1);
    // The sheet's alpha is 0.98 * 255, about 250, and the fold keeps 45% of it, about 112.
    // Measuring against the sheet read from the same image ties the two together.
    EXPECT_NEAR(alphaAt(glass, 60, 31), sheet * 0.45, 2);
    EXPECT_EQ(alphaAt(glass, 70, 25), 0);
    EXPECT_EQ(alphaAt(glass, 80, 50), 0);

    const QImage painted = drawOnCanvas(256, [](QPainter& p) { VornFlatDraw::foldedSheet(p, flatTone); });
    // Both colours of flatTone are opaque, so the fold hides the sheet beneath it and the pixels
    // can be compared exactly.
    EXPECT_EQ(pixelAt(painted, 60, 31), flatTone.accentColor().rgba());
    EXPECT_EQ(pixelAt(painted, 40, 60), flatTone.primaryColor().rgba());
}

TEST_F(VornEmblemCanvasTest, DisplayFrameAndSplitShieldPlaceTheirParts)
{
    const QImage frame = drawOnCanvas(256, [](QPainter& p) { VornFlatDraw::displayFrame(p, VornEmblemTone::whiteGlass()); });
    // The screen area has the alpha of soft() in the glass style: 0.16 * 255 is about 41. The
    // probe at y 67 below must hit the empty gap above the part at y 72.3.
    EXPECT_NEAR(alphaAt(frame, 50, 45), 0.16 * 255, 2);
    EXPECT_NEAR(alphaAt(frame, 21, 45), 250, 2);
    EXPECT_NEAR(alphaAt(frame, 50, 72.3), 0.82 * 255, 2);
    EXPECT_EQ(alphaAt(frame, 50, 67), 0);

    const QImage shield = drawOnCanvas(256, [](QPainter& p) { VornFlatDraw::splitShield(p, VornEmblemTone::whiteGlass()); });
    EXPECT_NEAR(alphaAt(shield, 38, 40), 250, 1);
    // The right half has the alpha of mid(), 0.46 * 255, about 117. The split at x 50 stays empty,
    // and so does (25, 70), where the shield has already narrowed.
    EXPECT_NEAR(alphaAt(shield, 62, 40), 0.46 * 255, 2);
    EXPECT_EQ(alphaAt(shield, 50, 40), 0);
    EXPECT_EQ(alphaAt(shield, 25, 70), 0);
}

TEST_F(VornEmblemCanvasTest, SharedShapesLeaveThePainterAsTheyFoundIt)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Pen, brush and opacity all differ from QPainter's defaults, so a shape that reset them
    // instead of restoring them would fail.
    const QPen pen(QColor(1, 2, 3), 7);
    const QBrush brush(QColor(4, 5, 6));
    painter.setPen(pen);
    painter.setBrush(brush);
    painter.setOpacity(0.9);
    for (const auto draw : {&VornFlatDraw::displayFrame, &VornFlatDraw::foldedSheet, &VornFlatDraw::splitShield}) {
        // Both tones are needed: white glass cuts holes and so has to change the composition mode,
        // while the flat tone paints colours in the same places.
        for (const VornEmblemTone* tone : {&VornEmblemTone::whiteGlass(), &flatTone}) {
            draw(painter, *tone);
            EXPECT_EQ(painter.pen(), pen);
            EXPECT_EQ(painter.brush(), brush);
            EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_SourceOver);
            EXPECT_TRUE(painter.transform().isIdentity());
            EXPECT_DOUBLE_EQ(painter.opacity(), 0.9);
        }
    }
}

} // namespace
