/*
 * Checks the budget summary in two layers: the progress bar's width and painting for ordinary and
 * extreme ratios, and the block's texts, badge, bars and warnings in English and Turkish. Small
 * builders supply a budget and warnings, which individual tests then adjust. Texts are collected
 * from the label children rather than read from pictures, while bars and boxes are found by type
 * or object name. The screenshots fix the width at which the layout is examined.
 */
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>

#include "VornQtTestSupport.h"

#include "vornkit/desktop/credits/VornAppBudgetSummaryBlock.h"
#include "vornkit/desktop/credits/VornCompactProgressBar.h"
#include "vornkit/desktop/design/VornGlassTokens.h"

using VornQtTestSupport::application;
using VornQtTestSupport::render;
using VornQtTestSupport::settle;
using VornQtTestSupport::shot;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Gathers the text of labels at any depth and skips empty ones. Hidden labels are included, since
// findChildren() doesn't look at visibility.
QStringList texts(const QWidget& widget)
{
    QStringList result;
    for (const QLabel* l : widget.findChildren<QLabel*>())
        if (!l->text().isEmpty())
            result << l->text();
    return result;
}

// Daily spending is 8 of 10, or 80%, and monthly spending 130 of 100, or 130%, so one budget
// covers both a near and a passed limit.
VornAppBudgetStatus budget()
{
    VornAppBudgetStatus b;
    b.app = "vornkelo";
    b.dailyLimitCredits = 10;
    b.spentTodayCredits = 8;
    b.monthlyLimitCredits = 100;
    b.spentMonthCredits = 130;
    b.nearLimit = true;
    return b;
}

VornBudgetWarning warning(std::string severity, std::string message)
{
    VornBudgetWarning w;
    w.kind = "budget";
    w.severity = std::move(severity);
    w.message = std::move(message);
    return w;
}

class VornAppBudgetSummaryBlockX11Test : public testing::Test {
protected:
    void SetUp() override { application(); }
};

TEST_F(VornAppBudgetSummaryBlockX11Test, FillWidthIsClampedAtTheBarsRealWidth)
{
    struct Case {
        double ratio;
        double expected;
    };
    // At a width of 300, a ratio of 0.001 would be 0.3 pixels and is raised to the minimum of 4,
    // while 0.5 gives 150. Ratios above 1, infinity included, stop at 300. Zero, negative ratios
    // and NaN give 0, without the minimum.
    const Case cases[] = {{0.001, 4}, {0.5, 150}, {1.4, 300}, {inf, 300}, {-0.5, 0}, {-inf, 0}, {nan, 0}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        VornCompactProgressBar bar(c.ratio, VornGlassTokens::danger());
        bar.resize(300, 5);
        EXPECT_EQ(bar.height(), 5);
        EXPECT_DOUBLE_EQ(bar.fillWidth(), c.expected);
        // Drawing a bad ratio must leave the track alone: the far right stays the track colour unless full.
        QImage image(300, 5, QImage::Format_ARGB32);
        image.fill(Qt::black);
        bar.render(&image);
        // Samples the middle row four pixels from the right end, which a fill of 150 or less
        // doesn't reach. On the black image a red above 200 therefore means the fill got there.
        const QColor right = image.pixelColor(296, 2);
        EXPECT_EQ(right.red() > 200, c.expected == 300) << right.name().toStdString();
    }
}

TEST_F(VornAppBudgetSummaryBlockX11Test, ShowsRowsBadgeAndWarningsInBothLanguages)
{
    // The severity is capitalised here and lower case in the Turkish test, so both spellings pass
    // through the block.
    VornAppBudgetSummaryBlock block("VornKelo", budget(), {warning("Critical", "Monthly cap reached for VornKelo")},
                                    VornLanguage::en);
    shot(block, "budget-summary-en", 360);
    QStringList shown = texts(block);
    EXPECT_TRUE(shown.contains("VornKelo Spending"));
    EXPECT_TRUE(shown.contains("Near Cap"));
    EXPECT_TRUE(shown.contains("8 / 10 cr (80%)"));
    EXPECT_TRUE(shown.contains("130 / 100 cr (130%)"));
    EXPECT_TRUE(shown.contains("Monthly cap reached for VornKelo"));
    const auto bars = block.findChildren<VornCompactProgressBar*>();
    ASSERT_EQ(bars.size(), 2);
    // The bars come in the order daily, monthly: 80% takes the warning tint and 130% the danger
    // tint.
    EXPECT_EQ(bars[0]->tint(), VornGlassTokens::warning());
    EXPECT_EQ(bars[1]->tint(), VornGlassTokens::danger());
    // The ratio of 1.3 is cut to the bar's own width, while the label above still says 130%.
    EXPECT_DOUBLE_EQ(bars[1]->fillWidth(), bars[1]->width());

    // Texts from the gateway stay plain, so markup shows as typed.
    block.setContent("<b>App</b>", std::nullopt, {warning("info", "<i>soon</i>")}, VornLanguage::tr);
    settle();
    shown = texts(block);
    EXPECT_TRUE(shown.contains("<b>App</b> Harcaması"));
    EXPECT_TRUE(shown.contains("<b>App</b> için henüz harcama limiti tanımlanmadı."));
    // Without a budget the earlier bars have to disappear, not just the texts change.
    EXPECT_TRUE(block.findChildren<VornCompactProgressBar*>().isEmpty());
    for (const QLabel* l : block.findChildren<QLabel*>())
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
}

TEST_F(VornAppBudgetSummaryBlockX11Test, ScreenshotsTurkishNarrowAndEmpty)
{
    VornAppBudgetStatus b = budget();
    // The near-limit flag from budget() stays set as well; the badge text expected below is the
    // one for an exceeded limit.
    b.exceeded = true;
    // With no monthly limit there is nothing to take a percentage of, so the row shows the amount
    // spent and "Limitsiz".
    b.monthlyLimitCredits.reset();
    VornAppBudgetSummaryBlock turkish(
        "VornKelo", b,
        {warning("critical", "Günlük limit doldu"),
         warning("warning", "Bakiyeniz azalıyor; kesintisiz kullanım için hesabınıza kredi ekleyin.")},
        VornLanguage::tr);
    shot(turkish, "budget-summary-tr", 360);
    EXPECT_TRUE(texts(turkish).contains("Limit Doldu"));
    EXPECT_TRUE(texts(turkish).contains("Bugün"));
    EXPECT_TRUE(texts(turkish).contains(QString::fromUtf8("130 kr \u00B7 Limitsiz")));

    shot(turkish, "budget-summary-tr-narrow", 220);
    // Long warnings wrap instead of being cut: the block grows taller at the narrow width.
    for (const auto* box : turkish.findChildren<QWidget*>("warning")) {
        EXPECT_LE(box->geometry().right(), turkish.width());
        for (const auto* message : box->findChildren<QLabel*>()) {
            if (message->wordWrap()) {
                // The label must be at least as tall as its text needs when wrapped at its current
                // width; a smaller height would cut lines off.
                EXPECT_GE(message->height(), message->heightForWidth(message->width()));
            }
        }
    }

    // No budget and no warnings: a single sentence explains the state, and neither a badge nor a
    // warning box is created.
    VornAppBudgetSummaryBlock empty("VornKelo", std::nullopt, {}, VornLanguage::en);
    shot(empty, "budget-summary-none", 360);
    EXPECT_TRUE(texts(empty).contains("No spending cap configured for VornKelo yet."));
    EXPECT_TRUE(empty.findChildren<QWidget*>("badge").isEmpty());
    EXPECT_TRUE(empty.findChildren<QWidget*>("warning").isEmpty());
}

} // namespace
