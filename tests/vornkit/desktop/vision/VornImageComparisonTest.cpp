/*
 * Measures shifts and feature-print distances through VornVisionServices on pictures painted in
 * memory, so no image files are needed. shapes() paints a seeded picture, movedBy() shifts a copy
 * by a known amount, and the tests hold the measured result against that amount or against a
 * distance limit. None of the calls passes an engine, so the default one does the work.
 */
#include "vornkit/desktop/vision/VornVisionServices.h"

#include <random>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "VisionTestApplication.h"
#include "vornkit/desktop/vision/VornVisionError.h"

namespace {

// Coloured shapes at seeded random places: texture for the registration to lock onto.
QImage shapes(int width, int height, unsigned seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // One generator feeds every choice in sequence, so the same seed paints the same picture
    // again, while one added draw changes everything painted after it.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> x(0, width), y(0, height), size(8, 60), channel(0, 255);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor(channel(random), channel(random), channel(random)));
        painter.setPen(Qt::NoPen);
        const QRect box(x(random), y(random), size(random), size(random));
        if (i % 2 == 0) {
            painter.drawEllipse(box);
        } else {
            painter.drawRect(box);
        }
    }
    return image;
}

// The same picture with its content moved right by dx and down by dy.
QImage movedBy(const QImage& image, int dx, int dy)
{
    QImage moved(image.size(), image.format());
    // White is also the background of shapes(), so the strip uncovered by the shift looks like
    // empty background.
    moved.fill(Qt::white);
    QPainter painter(&moved);
    painter.drawImage(QPoint(dx, dy), image);
    return moved;
}

class VornImageComparisonTest : public ::testing::Test {
protected:
    void SetUp() override { visionTestApplication(); }
};

TEST_F(VornImageComparisonTest, TheOffsetLaysTheSecondImageOverTheFirstWithYUpward)
{
    const QImage reference = shapes(320, 240, 7);
    struct Case {
        int dx;
        int dy;
    };
    for (const Case c : {Case{12, 7}, Case{-30, 18}, Case{0, -45}, Case{0, 0}}) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        const QPointF offset = VornVisionServices::translationalOffset(reference, movedBy(reference, c.dx, c.dy));
        // The offset undoes the move: content shifted right by 12 and down by 7 must go left by 12
        // and up by 7, which is (-12, 7) with y upward. Only x changes its sign.
        EXPECT_EQ(offset, QPointF(-c.dx, c.dy));
    }
}

TEST_F(VornImageComparisonTest, ImagesWithoutTextureGiveExactlyZero)
{
    QImage blank(100, 80, QImage::Format_RGB32);
    blank.fill(Qt::gray);
    const QPointF offset = VornVisionServices::translationalOffset(blank, blank);
    // The coordinates are compared one by one because QPointF's == tolerates tiny differences, and
    // the result here must be exactly zero.
    EXPECT_EQ(offset.x(), 0.0);
    EXPECT_EQ(offset.y(), 0.0);
}

TEST_F(VornImageComparisonTest, FeaturePrintsOfOnePictureAreCloseAndOfOthersFar)
{
    const QImage picture = shapes(320, 240, 11);
    const auto print = VornVisionServices::featurePrint(picture);
    const auto scaled = VornVisionServices::featurePrint(picture.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    const auto other = VornVisionServices::featurePrint(shapes(320, 240, 12));

    EXPECT_EQ(print.distance(print), 0.0);
    EXPECT_LT(print.distance(scaled), 0.15);
    EXPECT_GT(print.distance(other), 0.6);
    EXPECT_LE(print.distance(other), 2.0);
}

TEST_F(VornImageComparisonTest, TinyAndFlatImagesStillHaveAPrint)
{
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::black);
    QImage white(40, 40, QImage::Format_RGB32);
    white.fill(Qt::white);
    // Neither picture has any texture, so they count as equal although size and colour differ.
    EXPECT_EQ(VornVisionServices::featurePrint(pixel).distance(VornVisionServices::featurePrint(white)), 0.0);
}

TEST_F(VornImageComparisonTest, AMalformedBufferIsRefused)
{
    VornRGBAImage broken = VornRGBAImage::filled(4, 4, 0, 0, 0);
    // Leaves the buffer one element short of what its width and height call for.
    broken.pixels.pop_back();
    EXPECT_THROW((void)VornVisionServices::featurePrint(broken), VornVisionError);
    EXPECT_THROW((void)VornVisionServices::translationalOffset(broken, broken), VornVisionError);
}

} // namespace
