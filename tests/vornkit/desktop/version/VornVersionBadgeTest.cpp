#include "vornkit/desktop/version/VornVersionBadge.h"

#include <cmath>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>

#include <gtest/gtest.h>

#include "vornkit/desktop/design/VornGlassTokens.h"

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "test_vornkit_desktop_version";
    static char* argv[] = {name, nullptr};
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *existing;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's own globals may be gone by the time static objects are.
    static QApplication* const app = new QApplication(argc, argv);
    return *app;
}

class VornVersionBadgeTest : public ::testing::Test {
protected:
    void SetUp() override { application(); }
    const VornAppVersion version{"1.2.0", "120"};
};

TEST_F(VornVersionBadgeTest, ShowsTheTagOrTheTagWithTheBuild)
{
    EXPECT_EQ(VornVersionBadge(version, false).text(), "v1.2.0");
    EXPECT_EQ(VornVersionBadge(version, true).text(), "v1.2.0 (120)");

    VornVersionBadge badge(version, false);
    badge.setVersion({"2.0.1", "7"}, true);
    EXPECT_EQ(badge.text(), "v2.0.1 (7)");
}

TEST_F(VornVersionBadgeTest, SetsSemiboldMonospacedTenPointTextWithItsPadding)
{
    const VornVersionBadge badge(version, true);
    EXPECT_DOUBLE_EQ(badge.font().pointSizeF(), 10.0 * VornGlassTokens::qtPointsPerDesignPoint);
    EXPECT_EQ(badge.font().weight(), QFont::DemiBold);
    // The system's fixed font, whose glyphs all advance alike. Its pitch flag is the font file's business: Qt
    // reports Noto Sans Mono, Debian's monospace font with fonts-noto-mono, as not fixed pitch.
    EXPECT_EQ(badge.font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    const QFontMetricsF metrics(badge.font());
    for (const QString& glyph : {QStringLiteral("i"), QStringLiteral("W"), QStringLiteral("."), QStringLiteral("("),
                                QStringLiteral("1")}) {
        EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(glyph), metrics.horizontalAdvance(QStringLiteral("0")))
            << glyph.toStdString();
    }

    EXPECT_EQ(badge.sizeHint().width(), static_cast<int>(std::ceil(metrics.horizontalAdvance("v1.2.0 (120)") + 14)));
    EXPECT_EQ(badge.sizeHint().height(), static_cast<int>(std::ceil(metrics.height() + 5)));
    EXPECT_EQ(badge.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

TEST_F(VornVersionBadgeTest, DrawsAGlassCapsuleWithSecondaryText)
{
    VornVersionBadge badge(version, false);
    badge.resize(badge.sizeHint());
    QImage image(badge.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    badge.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    const int middle = image.height() / 2;
    // Inside the capsule, left of the text: the surface fill, white at 10 %.
    const QColor fill = image.pixelColor(4, middle);
    EXPECT_NEAR(fill.alphaF(), VornGlassTokens::surface2().alphaF(), 0.02);
    EXPECT_EQ(fill.red(), 255);
    // The corners lie outside the capsule.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1).alpha(), 0);
    // The hairline on the top edge is fill and border together.
    EXPECT_GT(image.pixelColor(image.width() / 2, 0).alphaF(), fill.alphaF() + 0.05);
    // The strongest pixels are text: white, at most as opaque as the secondary colour over the fill.
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            strongest = std::max(strongest, image.pixelColor(x, y).alpha());
        }
    }
    const double expected = 1 - (1 - VornGlassTokens::textSecondary().alphaF()) * (1 - VornGlassTokens::surface2().alphaF());
    EXPECT_NEAR(strongest / 255.0, expected, 0.03);
}

TEST(VornGlassTokensTest, AreWhiteAtTheirOpacities)
{
    struct Case {
        const QColor& color;
        double alpha;
    };
    for (const Case c : {Case{VornGlassTokens::textPrimary(), 0.96}, Case{VornGlassTokens::textSecondary(), 0.72},
                         Case{VornGlassTokens::surface2(), 0.10}, Case{VornGlassTokens::borderSubtle(), 0.14}}) {
        EXPECT_EQ(c.color.rgb(), QColor(Qt::white).rgb());
        EXPECT_NEAR(c.color.alphaF(), c.alpha, 0.001);
    }
    EXPECT_EQ(&VornGlassTokens::surface2(), &VornGlassTokens::surface2());
}

} // namespace
