#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegion>

#include "DesignTestSupport.h"
#include "vornkit/desktop/design/VornGroundBackground.h"

namespace {

class VornGroundBackgroundTest : public ::testing::Test {
protected:
    void SetUp() override { DesignTestSupport::application(); }
};

constexpr QRgb untouched = 0xff102030;

QImage wholeGround(QSize size, VornProductPalette palette)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    VornGroundBackground::paint(painter, QRectF(QPointF(), QSizeF(size)), palette);
    return image;
}

// The first pixel where the repaint differs by more than one per channel from the whole ground inside the exposed
// area, or touched anything outside it; (-1, -1) if none.
QPoint firstWrongPixel(const QImage& repainted, const QImage& whole, const QRegion& exposed)
{
    QImage expected(whole.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(untouched);
    {
        QPainter painter(&expected);
        painter.setClipRegion(exposed);
        painter.drawImage(0, 0, whole);
    }
    for (int y = 0; y < whole.height(); ++y) {
        const auto* shown = reinterpret_cast<const QRgb*>(repainted.constScanLine(y));
        const auto* wanted = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < whole.width(); ++x) {
            const QRgb p = shown[x];
            const QRgb q = wanted[x];
            if (p != q
                && (std::abs(qRed(p) - qRed(q)) > 1 || std::abs(qGreen(p) - qGreen(q)) > 1
                    || std::abs(qBlue(p) - qBlue(q)) > 1 || qAlpha(p) != qAlpha(q)))
                return {x, y};
        }
    }
    return {-1, -1};
}

// The widget repaints only what was exposed and, there, the very pixels of the whole ground: over the glow, across
// its edge, away from it and in several areas at once; from its kept drawing of the glow or drawing the glow each
// time. One widget per palette and way goes through every size, so a drawing kept from the size before would show.
TEST_F(VornGroundBackgroundTest, RepaintOfAnyAreaMatchesTheWholeGround)
{
    for (const VornProductPalette palette : VornProductPalettes::allCases) {
        for (const bool keepsGlow : {true, false}) {
            VornGroundBackground ground(palette);
            ground.setKeepsGlowDrawing(keepsGlow);
            for (const QSize size : {QSize(150, 110), QSize(1280, 820), QSize(1300, 830), QSize(1920, 1200)}) {
                const QRect all(QPoint(), size);
                const QRect middle(size.width() / 3, size.height() / 3, size.width() / 4, size.height() / 5);
                const QRect acrossGlowEdge = QRect(430, 250, 180, 160) & all;
                const QRegion scattered = QRegion(0, 0, size.width(), 7)
                    + QRegion(size.width() - 40, size.height() - 30, 40, 30) + QRegion(60, 12, 30, 50);
                std::vector<QRegion> areas{QRegion(all), QRegion(middle), scattered};
                if (!acrossGlowEdge.isEmpty())
                    areas.emplace_back(acrossGlowEdge);
                const QImage whole = wholeGround(size, palette);
                ground.resize(size);
                for (const QRegion& exposed : areas) {
                    QImage repainted(size, QImage::Format_ARGB32_Premultiplied);
                    repainted.fill(untouched);
                    // The exposed area lands where it is in the widget, not at the image's corner.
                    ground.render(&repainted, exposed.boundingRect().topLeft(), exposed, QWidget::DrawChildren);
                    EXPECT_EQ(firstWrongPixel(repainted, whole, exposed), QPoint(-1, -1))
                        << size.width() << "x" << size.height() << " " << VornProductPalettes::rawValue(palette) << " "
                        << exposed.boundingRect().x() << "," << exposed.boundingRect().y()
                        << (keepsGlow ? " kept" : " drawn");
                }
            }
        }
    }
}

} // namespace
