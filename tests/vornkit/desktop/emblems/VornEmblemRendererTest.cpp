/*
 * Checks the path from a requested point size and scale to a finished emblem: pixelCount bounds
 * the size, image serves a cached bitmap for it, and makeBitmap and pngData render an exact pixel
 * size directly. The view and brand mark tests then check that widgets bound their sizes too. The
 * cache is shared by the whole process, so the fixture empties it before each test; the tests that
 * count images rely on that.
 */
#include "vornkit/desktop/emblems/VornEmblemRenderer.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "VornEmblemTestSupport.h"
#include "vornkit/desktop/emblems/VornAppEmblemView.h"
#include "vornkit/desktop/emblems/VornBrandMark.h"

namespace {

using VornEmblemTestSupport::alphaAt;
namespace R = VornEmblemRenderer;

class VornEmblemRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VornEmblemTestSupport::application();
        R::clearCache();
    }
};

TEST_F(VornEmblemRendererTest, PixelCountFollowsPointSizeAndScaleWithinBounds)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double pointSize;
        double scale;
        int pixels;
    };
    // The rows fit three steps: points are raised to at least 10, the scale is capped at 3, and
    // the product is held between 16 and maximumPixelSize. So 4 @ 2 gives 10 * 2 = 20, 6 @ 1 gives
    // 10 and is raised to 16, and 10 @ 5 gives 10 * 3 = 30. 20.25 @ 2 is 40.5 and becomes 41. A
    // NaN point size counts as 10, a NaN scale as 3.
    const Case cases[] = {
        {4, 2, 20},   {6, 1, 16},    {10, 0.5, 16}, {10, 5, 30},  {20.25, 2, 41}, {20, 1, 20},
        {nan, 2, 20}, {10, nan, 30}, {-50, 2, 20},  {0, 1, 16},   {-inf, 3, 30},
        {inf, 3, R::maximumPixelSize}, {1e300, 1, R::maximumPixelSize}, {4000, 1, R::maximumPixelSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pointSize << " @ " << c.scale);
        EXPECT_EQ(R::pixelCount(c.pointSize, c.scale), c.pixels);
    }
}

TEST_F(VornEmblemRendererTest, ImagesHaveThePointSizeAndTheClampedPixelCount)
{
    const QImage small = R::image(VornAppIdentity::vornKelo, 4, 2, false);
    EXPECT_EQ(small.width(), 20);
    EXPECT_DOUBLE_EQ(small.deviceIndependentSize().width(), 10);
    EXPECT_EQ(R::cacheKey(VornAppIdentity::vornKelo, 20, false), "vornkelo_20_glass");
    EXPECT_EQ(R::cacheKey(VornAppIdentity::vornKelo, 64, true), "vornkelo_64_tpl");

    const QImage floor = R::image(VornAppIdentity::vornMail, 6, 1, false);
    EXPECT_EQ(floor.width(), 16);
    // Sixteen pixels shown at 10 points mean a device pixel ratio of 1.6: the pixel floor changes
    // the sharpness, not the size on screen.
    EXPECT_DOUBLE_EQ(floor.deviceIndependentSize().width(), 10);

    const QImage huge = R::image(VornAppIdentity::vornMail, std::numeric_limits<double>::infinity(), 3, false);
    EXPECT_EQ(huge.width(), R::maximumPixelSize);
    // The ratio is derived from pixels and points, so an infinite point size must be bounded
    // before it is used, or the ratio would end up zero or NaN.
    EXPECT_TRUE(std::isfinite(huge.devicePixelRatio()));
    EXPECT_GT(huge.devicePixelRatio(), 0);
}

TEST_F(VornEmblemRendererTest, SharesOneCachedImagePerIdentityPixelCountAndMode)
{
    const QImage first = R::image(VornAppIdentity::vornKelo, 10, 2, false);
    const QImage second = R::image(VornAppIdentity::vornKelo, 20, 1, false);
    // Both requests come to 20 pixels and so share one key. Equal QImage cache keys mean shared
    // pixel data. The device pixel ratio is part of that data, so the second image keeps the first
    // request's ratio of 2 and reports 10 points, not 20.
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    EXPECT_DOUBLE_EQ(second.deviceIndependentSize().width(), 10);
    EXPECT_EQ(R::cachedImageCount(), 1U);

    const QImage tinted = R::image(VornAppIdentity::vornKelo, 10, 2, true);
    EXPECT_NE(tinted.cacheKey(), first.cacheKey());
    EXPECT_TRUE(R::isTemplateImage(tinted));
    EXPECT_FALSE(R::isTemplateImage(first));
    EXPECT_NE(R::image(VornAppIdentity::vornMail, 10, 2, false).cacheKey(), first.cacheKey());
    // The three entries are the glass and template images of one identity and the glass image of
    // another.
    EXPECT_EQ(R::cachedImageCount(), 3U);
}

TEST_F(VornEmblemRendererTest, CacheHoldsAtMostItsCountLimit)
{
    // Sizes 10 to 16 all become 16 pixels at scale 1, so the loop's cacheCountLimit + 20 requests
    // make 14 more distinct keys than the limit, as long as the sizes stay below the pixel
    // maximum. A shorter loop might not reach the limit.
    for (int points = 10; points < 10 + R::cacheCountLimit + 20; ++points) {
        (void)R::image(VornAppIdentity::vornNote, points, 1, false);
    }
    EXPECT_EQ(R::cachedImageCount(), static_cast<std::size_t>(R::cacheCountLimit));
}

TEST_F(VornEmblemRendererTest, OutOfRangeBitmapSizesAllocateNothing)
{
    for (const int pixels : {0, -1, -100000, R::maximumPixelSize + 1, std::numeric_limits<int>::max(),
                             std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(pixels);
        EXPECT_TRUE(R::makeBitmap(VornAppIdentity::vornKelo, pixels).isNull());
        EXPECT_EQ(R::pngData(VornAppIdentity::vornKelo, pixels), std::nullopt);
    }
    // The floor of 16 pixels belongs to pixelCount; makeBitmap itself accepts sizes down to 1.
    EXPECT_EQ(R::makeBitmap(VornAppIdentity::vornKelo, 1).width(), 1);
}

TEST_F(VornEmblemRendererTest, OwnEmblemIsAWhiteShieldWithATransparentKeyholeAndADot)
{
    const auto png = R::pngData(VornAppIdentity::vornKelo, 64);
    ASSERT_TRUE(png.has_value());
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(*png, "PNG"));
    EXPECT_EQ(decoded.size(), QSize(64, 64));
    EXPECT_TRUE(decoded.hasAlphaChannel());
    // The mapping fits 60 canvas units into 88% of the side, which leaves a margin of about 3.8
    // pixels around them at 64 pixels.
    for (const QPoint corner : {QPoint(0, 0), QPoint(63, 0), QPoint(0, 63), QPoint(63, 63)}) {
        EXPECT_EQ(qAlpha(decoded.pixel(corner)), 0);
    }

    const QImage big = R::makeBitmap(VornAppIdentity::vornKelo, 256);
    // The two halves have alpha 0.98 * 255, about 250, and 0.46 * 255, about 117.
    EXPECT_NEAR(alphaAt(big, 36, 40), 250, 2);
    EXPECT_NEAR(alphaAt(big, 64, 40), 117, 2);
    // The ring of the keyhole head between the dot and its edge, and the stem, are holes.
    EXPECT_EQ(alphaAt(big, 50, 39.5), 0);
    EXPECT_EQ(alphaAt(big, 44.5, 45), 0);
    EXPECT_EQ(alphaAt(big, 50, 57), 0);
    EXPECT_NEAR(alphaAt(big, 50, 45), 0.72 * 255, 2);
}

TEST_F(VornEmblemRendererTest, EveryIdentityDrawsInsideItsLayer)
{
    // Looping over allCases brings a newly listed identity into this test without an edit here.
    for (const VornAppIdentity identity : VornAppIdentities::allCases()) {
        SCOPED_TRACE(std::string(VornAppIdentities::rawValue(identity)));
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Declared after the image, so the painter is destroyed before the image it draws on.
        QPainter painter(&image);
        R::setUpCanvas(painter, 64);
        EXPECT_TRUE(R::drawFlatEmblem(identity, painter, VornEmblemTone::whiteGlass()));
    }
}

TEST_F(VornEmblemRendererTest, EmblemViewShowsTheImageScaledToItsSizeAndTintsTemplates)
{
    VornAppEmblemView view(VornAppIdentity::vornQuery, 40, false);
    EXPECT_EQ(view.size(), QSize(40, 40));
    EXPECT_EQ(view.accessibleName(), "vornquery");
    const QImage shown = view.grab().toImage();
    EXPECT_EQ(R::cacheKey(VornAppIdentity::vornQuery, 80, false), "vornquery_80_glass");
    EXPECT_EQ(R::cachedImageCount(), 1U);
    // The top bar's middle is white.
    const QRgb bar = shown.pixel(20, 9);
    EXPECT_GT(qAlpha(bar), 200);
    EXPECT_GT(qRed(bar), 200);

    VornAppEmblemView tinted(VornAppIdentity::vornQuery, 40, true);
    QPalette palette = tinted.palette();
    // The tint comes from the palette's WindowText colour, so it must be set before the grab. The
    // low limit on red rules out an untinted white emblem.
    palette.setColor(QPalette::WindowText, QColor(0, 200, 0));
    tinted.setPalette(palette);
    const QImage green = tinted.grab().toImage();
    const QRgb tintedBar = green.pixel(20, 9);
    EXPECT_GT(qGreen(tintedBar), 150);
    EXPECT_LT(qRed(tintedBar), 40);
}

TEST_F(VornEmblemRendererTest, EmblemViewsAndBrandMarksBoundWildSizes)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double size;
        int side;
    };
    // Fractions round up, so 20.2 gives 21. NaN, negative and tiny sizes fall back to 10, and huge
    // ones stop at 2048.
    for (const Case c : {Case{nan, 10}, Case{-5, 10}, Case{0, 10}, Case{0.5, 10}, Case{20.2, 21}, Case{inf, 2048},
                         Case{1e12, 2048}}) {
        SCOPED_TRACE(c.size);
        const VornAppEmblemView view(VornAppIdentity::vornKelo, c.size, false);
        EXPECT_EQ(view.sizeHint(), QSize(c.side, c.side));
    }
    // Only the bounds are checked for brand marks, not an exact width.
    for (const double size : {nan, -inf, inf, 1e12}) {
        SCOPED_TRACE(size);
        const VornBrandMark mark(size, VornBrandMarkStyle::zarquelSuite());
        EXPECT_GE(mark.sizeHint().width(), 1);
        EXPECT_LE(mark.sizeHint().width(), R::maximumPixelSize);
    }
}

} // namespace
