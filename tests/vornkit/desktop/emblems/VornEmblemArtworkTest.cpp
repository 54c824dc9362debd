/*
 * Draws the emblems in the white glass and the flat tone and judges them by their pixels. Glyphs
 * live on a canvas of 100 by 100 units, which each test scales to the pixels it needs; alphaAt and
 * pixelAt look up points in those units. The first tests hold for every identity: the painter
 * comes back unchanged, no two glyphs are equal, each stays inside the central square near its
 * middle, and each dispatcher draws only its own index range. The later ones probe chosen points
 * of single glyphs, where the expected alpha follows from the layers painted there.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <QCryptographicHash>
#include <gtest/gtest.h>

#include "VornEmblemTestSupport.h"
#include "vornkit/desktop/emblems/VornEmblemArtworkProductivity.h"
#include "vornkit/desktop/emblems/VornEmblemArtworkSystemNet.h"
#include "vornkit/desktop/emblems/VornEmblemRenderer.h"

namespace {

using VornEmblemTestSupport::alphaAt;
using VornEmblemTestSupport::drawOnCanvas;
using VornEmblemTestSupport::pixelAt;
namespace R = VornEmblemRenderer;

// Two colours far apart, so that a drawing that takes the wrong one fails an exact pixel
// comparison.
const VornEmblemTone flat = VornEmblemTone::flatLight(QColor(20, 90, 200), QColor(240, 120, 30));

std::string nameOf(VornAppIdentity identity)
{
    return std::string(VornAppIdentities::rawValue(identity));
}

// The painter's state as the drawings may change it.
struct PainterState {
    // Only what is listed here gets compared. If a drawing starts to change another property, it
    // has to be added to the fields, to the snapshot and to the comparison.
    QPen pen;
    QBrush brush;
    QPainter::CompositionMode mode;
    QTransform transform;
    double opacity;
    QPainter::RenderHints hints;

    // Fills the fields by position, so the order has to follow their declaration.
    static PainterState of(const QPainter& painter)
    {
        return {painter.pen(), painter.brush(), painter.compositionMode(), painter.worldTransform(),
                painter.opacity(), painter.renderHints()};
    }
    bool operator==(const PainterState& o) const
    {
        // Comparing the opacity exactly is fine, because a restored value is the stored one and
        // not a recomputed one.
        return pen == o.pen && brush == o.brush && mode == o.mode && transform == o.transform &&
               opacity == o.opacity && hints == o.hints;
    }
};

class VornEmblemArtworkTest : public ::testing::Test {
protected:
    void SetUp() override { VornEmblemTestSupport::application(); }
};

TEST_F(VornEmblemArtworkTest, EveryDrawingHandsThePainterBackAsItWasGiven)
{
    // Pointers, because a braced list cannot hold references and copies are not needed.
    for (const VornEmblemTone* tone : {&VornEmblemTone::whiteGlass(), &flat}) {
        for (const VornAppIdentity identity : VornAppIdentities::allCases()) {
            SCOPED_TRACE(nameOf(identity));
            QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            // Declared after the image so that it is destroyed first; a painter must not outlive
            // the device it paints on.
            QPainter painter(&image);
            const PainterState outer = PainterState::of(painter);
            // Pairs with the restore after the drawing, which must lead back to the outer state.
            painter.save();
            R::setUpCanvas(painter, 96);
            // Values unlike a new painter's defaults, so a drawing that sets defaults instead of
            // restoring what it was given is caught.
            painter.setPen(QPen(QColor(1, 2, 3), 7, Qt::DashLine, Qt::SquareCap, Qt::MiterJoin));
            painter.setBrush(QColor(4, 5, 6, 7));
            painter.setOpacity(0.93);
            const PainterState given = PainterState::of(painter);

            EXPECT_TRUE(R::drawFlatEmblem(identity, *&painter, *tone));
            EXPECT_TRUE(PainterState::of(painter) == given);
            // A save left open or a restore too many shows here: ours must bring back the outer state.
            painter.restore();
            // If the drawing had left one save open, the restore above would have undone that one
            // only, and the dashed pen of width 7 would still be set here.
            EXPECT_TRUE(PainterState::of(painter) == outer);
        }
    }
}

TEST_F(VornEmblemArtworkTest, EveryIdentityDrawsItsOwnGlyphInsideTheCentralSquare)
{
    constexpr int side = 200;
    // From the digest of a small bitmap to the first identity that produced it, so a failure can
    // name both.
    std::map<QByteArray, std::string> seen;
    for (const VornAppIdentity identity : VornAppIdentities::allCases()) {
        SCOPED_TRACE(nameOf(identity));
        // The whole canvas at two pixels a unit, inside a layer as the renderer draws it.
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(2, 2);
        (void)R::drawFlatEmblem(identity, painter, VornEmblemTone::whiteGlass());
        // Painting has to be finished before the pixels are read.
        painter.end();

        int painted = 0;
        int outside = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                if (qAlpha(image.pixel(x, y)) == 0) {
                    continue;
                }
                ++painted;
                // Canvas 19 to 81: the 20-to-80 square and an antialiased edge pixel.
                outside += (x < 38 || x >= 162 || y < 38 || y >= 162) ? 1 : 0;
            }
        }
        // With four pixels to a square unit this is 375 units, about a tenth of the central
        // square: enough to catch a glyph that is blank or nearly so.
        EXPECT_GT(painted, 1500);
        EXPECT_EQ(outside, 0);

        // Compared at 32 pixels, where detail is scarce and two glyphs are most likely to become
        // the same.
        const QImage small = R::makeBitmap(identity, 32);
        // Only bitmaps equal byte for byte collide, so this finds shared drawings and not merely
        // similar ones.
        const QByteArray digest = QCryptographicHash::hash(
            QByteArrayView(small.constBits(), small.sizeInBytes()), QCryptographicHash::Sha256);
        // emplace leaves an existing entry alone, so on a collision the iterator names the earlier
        // identity.
        const auto [it, inserted] = seen.emplace(digest, nameOf(identity));
        EXPECT_TRUE(inserted) << "looks the same as " << it->second;
    }
}

// The painted extent of a glyph drawn at `unit` pixels per canvas unit, in canvas units.
struct Extent {
    // Starts inside out, left and top at the far edge and right and bottom at zero, so the first
    // painted pixel replaces all four.
    double left = 100;
    double top = 100;
    double right = 0;
    double bottom = 0;
};

Extent paintedExtent(VornAppIdentity identity, const VornEmblemTone& tone, int unit)
{
    const int side = 100 * unit;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(unit, unit);
    (void)R::drawFlatEmblem(identity, painter, tone);
    painter.end();
    Extent extent;
    for (int y = 0; y < side; ++y) {
        // Reads whole rows because there are many pixels: 800 by 800 for each glyph at eight
        // pixels a unit. The cast holds as the format stores 32 bits a pixel.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            if (qAlpha(line[x]) == 0) {
                continue;
            }
            extent.left = std::min(extent.left, static_cast<double>(x) / unit);
            // A pixel ends one further than its index. At eight pixels a unit, pixel 639 ends at
            // exactly 80, while pixel 160 starts at exactly 20.
            extent.right = std::max(extent.right, static_cast<double>(x + 1) / unit);
            extent.top = std::min(extent.top, static_cast<double>(y) / unit);
            extent.bottom = std::max(extent.bottom, static_cast<double>(y + 1) / unit);
        }
    }
    return extent;
}

// Saved only when asked (VORNKELO_SHOTS_DIR names the folder): every glyph in both tones over the square from
// 20 to 80, to be looked at.
void saveContactSheets()
{
    const char* dir = std::getenv("VORNKELO_SHOTS_DIR");
    if (dir == nullptr) {
        return;
    }
    constexpr int cell = 160;
    constexpr int columns = 12;
    const auto all = VornAppIdentities::allCases();
    // Rounds up so that a row only partly filled still gets its space: 76 glyphs in 12 columns
    // take 7 rows.
    const int rows = static_cast<int>((all.size() + columns - 1) / columns);
    for (const VornEmblemTone* tone : {&VornEmblemTone::whiteGlass(), &flat}) {
        QImage sheet(columns * cell, rows * cell, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(QColor(0x30, 0x36, 0x48));
        QPainter painter(&sheet);
        painter.setRenderHint(QPainter::Antialiasing);
        for (std::size_t i = 0; i < all.size(); ++i) {
            const double unit = cell / 100.0;
            // Whole-number division gives the cell: index 64 is column 4, row 5, so its corner
            // lies at (640, 800).
            const QPointF origin((static_cast<int>(i) % columns) * cell, (static_cast<int>(i) / columns) * cell);
            // Each glyph gets a transparent image of its own, because a drawing may erase to make
            // holes; done directly on the sheet, that would cut through its ground.
            QImage glyph(cell, cell, QImage::Format_ARGB32_Premultiplied);
            glyph.fill(Qt::transparent);
            QPainter g(&glyph);
            g.setRenderHint(QPainter::Antialiasing);
            g.scale(unit, unit);
            (void)R::drawFlatEmblem(all[i], g, *tone);
            g.end();
            painter.drawImage(origin, glyph);
            painter.setPen(QPen(QColor(255, 80, 80, 160), 1));
            painter.setBrush(Qt::NoBrush);
            // Drawn over the glyph so that paint beyond the square is easy to see. At 1.6 pixels a
            // unit the frame runs from 32 to 128 within the cell.
            painter.drawRect(QRectF(origin + QPointF(20 * unit, 20 * unit), QSizeF(60 * unit, 60 * unit)));
            // Short ticks across the top and left sides of the frame mark the middle, to judge
            // centring by eye.
            painter.drawLine(origin + QPointF(50 * unit, 18 * unit), origin + QPointF(50 * unit, 22 * unit));
            painter.drawLine(origin + QPointF(18 * unit, 50 * unit), origin + QPointF(22 * unit, 50 * unit));
            painter.setPen(Qt::white);
            painter.drawText(QRectF(origin + QPointF(0, cell - 16), QSizeF(cell, 16)), Qt::AlignCenter,
                             QString::fromStdString(nameOf(all[i])));
        }
        painter.end();
        // Does nothing if the folder is there already, and throws if it cannot be made, which
        // fails the test.
        std::filesystem::create_directories(dir);
        sheet.save(QString::fromStdString(std::string(dir) + (tone->isWhiteGlass() ? "/emblems-glass.png"
                                                                                   : "/emblems-flat.png")));
    }
}

TEST_F(VornEmblemArtworkTest, EveryGlyphStaysWithinTheSquareFrom20To80AndSitsInItsMiddle)
{
    // Eight pixels a unit; an antialiased edge may reach one pixel further.
    constexpr int unit = 8;
    // An eighth of a unit, so the extent may run from 19.875 to 80.125.
    constexpr double edge = 1.0 / unit;
    // How far the middle of a glyph's extent may lie from the canvas centre; a pictogram need not be symmetric.
    constexpr double offCentre = 2.5;
    for (const VornEmblemTone* tone : {&VornEmblemTone::whiteGlass(), &flat}) {
        for (const VornAppIdentity identity : VornAppIdentities::allCases()) {
            const Extent e = paintedExtent(identity, *tone, unit);
            // Puts the measured extent into the trace, so a failure tells how far the glyph has to
            // move.
            SCOPED_TRACE(nameOf(identity) + (tone->isWhiteGlass() ? " white glass" : " flat") + ": x " +
                         std::to_string(e.left) + " to " + std::to_string(e.right) + ", y " + std::to_string(e.top) +
                         " to " + std::to_string(e.bottom));
            EXPECT_GE(e.left, 20 - edge);
            EXPECT_GE(e.top, 20 - edge);
            EXPECT_LE(e.right, 80 + edge);
            EXPECT_LE(e.bottom, 80 + edge);
            // A glyph from 22 to 80 has its middle at 51 and passes; one from 26 to 80 has it at
            // 53 and fails, though it lies inside the square.
            EXPECT_NEAR((e.left + e.right) / 2, 50, offCentre);
            EXPECT_NEAR((e.top + e.bottom) / 2, 50, offCentre);
        }
    }
    // Failed expectations do not end the test, so the sheets are also written when a glyph is out
    // of place, which is when they help most.
    saveContactSheets();
}

TEST_F(VornEmblemArtworkTest, DispatchersAnswerOnlyForTheirOwnRangeAndDrawNothingElse)
{
    for (const VornAppIdentity identity : VornAppIdentities::allCases()) {
        SCOPED_TRACE(nameOf(identity));
        const std::size_t index = VornAppIdentities::caseIndex(identity);
        // Set from inside the drawing callback, which has run by the time drawOnCanvas returns its
        // image.
        bool productivity = false;
        const QImage productivityImage = drawOnCanvas(48, [&](QPainter& p) {
            productivity = VornEmblemArtworkProductivity::draw(identity, p, VornEmblemTone::whiteGlass());
        });
        bool systemNet = false;
        const QImage systemNetImage = drawOnCanvas(48, [&](QPainter& p) {
            systemNet = VornEmblemArtworkSystemNet::draw(identity, p, VornEmblemTone::whiteGlass());
        });
        // The two ranges do not meet: indices 27 to 42 belong to neither, and for those both
        // dispatchers must refuse.
        EXPECT_EQ(productivity, index <= 26);
        EXPECT_EQ(systemNet, index >= 43);
        // Image equality also covers size and format, so this must be made just like the canvas it
        // is compared with.
        QImage empty(48, 48, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        // A refusal must leave no trace, or a glyph drawn by another dispatcher would be painted
        // over remains.
        if (!productivity) {
            EXPECT_EQ(productivityImage, empty);
        }
        if (!systemNet) {
            EXPECT_EQ(systemNetImage, empty);
        }
    }
}

TEST_F(VornEmblemArtworkTest, DatabaseGlyphHasHolesForLightsAKeptSlotAndEmptyGaps)
{
    const QImage glass = R::makeBitmap(VornAppIdentity::vornQuery, 256);
    // 250 is the alpha of solid glyph parts in this tone; the points below are measured against
    // it.
    EXPECT_NEAR(alphaAt(glass, 55, 31), 250, 1);
    EXPECT_EQ(alphaAt(glass, 35, 31), 0);
    EXPECT_EQ(alphaAt(glass, 35, 50), 0);
    // The slot is not cut through but keeps 14 percent of the solid part, an alpha of 35.
    EXPECT_NEAR(alphaAt(glass, 39, 69), 0.14 * 250, 2);
    // The two gaps lie 9.5 units above and below the centre and must be empty right through.
    EXPECT_EQ(alphaAt(glass, 50, 40.5), 0);
    EXPECT_EQ(alphaAt(glass, 50, 59.5), 0);

    const QImage painted = drawOnCanvas(256, [](QPainter& p) { R::drawFlatEmblem(VornAppIdentity::vornQuery, p, flat); });
    // What is a hole in the glass tone is opaque near-white ink in the flat one.
    EXPECT_EQ(pixelAt(painted, 35, 31), qRgb(238, 241, 247));
    EXPECT_EQ(pixelAt(painted, 39, 69), flat.accentColor().rgba());
}

TEST_F(VornEmblemArtworkTest, TerminalGlyphUsesTheTonesPlateOutlineAndAccent)
{
    const QImage glass = R::makeBitmap(VornAppIdentity::vornShell, 256);
    // The plate alone, at 16 percent: an alpha of about 41.
    EXPECT_NEAR(alphaAt(glass, 70, 40), 0.16 * 255, 2);
    // The outline covers 42 percent and lets 58 percent of the plate beneath through: 107.1 plus
    // 23.7 is about 131.
    EXPECT_NEAR(alphaAt(glass, 50, 25.3), 0.42 * 255 + 0.16 * 255 * 0.58, 3);
    EXPECT_NEAR(alphaAt(glass, 44, 50), 250, 2);
    // The same sum for the accent at 72 percent: 183.6 plus 11.4 gives 195.
    EXPECT_NEAR(alphaAt(glass, 60, 59.4), 0.72 * 255 + 0.16 * 255 * 0.28, 3);

    const QImage painted = drawOnCanvas(256, [](QPainter& p) { R::drawFlatEmblem(VornAppIdentity::vornShell, p, flat); });
    // The flat tone has a fainter plate, 11 percent or an alpha of about 28.
    EXPECT_NEAR(alphaAt(painted, 70, 40), 0.11 * 255, 2);
    // Compared exactly, which works because the accent is opaque here and the plate below adds
    // nothing.
    EXPECT_EQ(pixelAt(painted, 60, 59.4), flat.accentColor().rgba());
}

TEST_F(VornEmblemArtworkTest, PlayerAndBroadcastGlyphsFaceTheRightWay)
{
    const QImage player = R::makeBitmap(VornAppIdentity::vornPlay, 256);
    // Solid here, but only plate at the next point further right and higher up; together they fix
    // which way the shape points.
    EXPECT_NEAR(alphaAt(player, 47, 44.5), 250, 2);
    EXPECT_NEAR(alphaAt(player, 58, 38), 0.16 * 255, 1);
    // Accent over plate again, so the expected alpha is 195 as in the terminal glyph.
    EXPECT_NEAR(alphaAt(player, 31, 33.5), 0.72 * 255 + 0.16 * 255 * 0.28, 3);

    // The broadcast arcs open downward, over the speaker's head.
    const QImage cast = R::makeBitmap(VornAppIdentity::vornCast, 256);
    // A loose bound, as the arcs only have to be clearly there; the empty point below settles
    // which way they open.
    EXPECT_GT(alphaAt(cast, 50, 23), 100);
    EXPECT_EQ(alphaAt(cast, 62.5, 69.6), 0);
}

TEST_F(VornEmblemArtworkTest, FlatToneErasesNothingFromTheOwnEmblem)
{
    const QImage painted = drawOnCanvas(256, [](QPainter& p) { R::drawFlatEmblem(VornAppIdentity::vornKelo, p, flat); });
    // Above and below the accent point at 45, the keyhole is ink in the flat tone, where the brand
    // mark's test finds the stem transparent.
    EXPECT_EQ(pixelAt(painted, 50, 39.5), qRgb(238, 241, 247));
    EXPECT_EQ(pixelAt(painted, 50, 57), qRgb(238, 241, 247));
    EXPECT_EQ(pixelAt(painted, 50, 45), flat.accentColor().rgba());
}

} // namespace
