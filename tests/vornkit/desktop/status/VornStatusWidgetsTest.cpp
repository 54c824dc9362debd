/*
 * Checks the texts, colours, sizes and clicks of the status widgets through their accessors rather
 * than by comparing pictures. A test fills a plain record or summary, builds a widget from it,
 * lets render() lay it out at a chosen width, then reads it or clicks it. Clicks end either in a
 * callback given by the test or in the fixture's records: runtime holds opened and activated apps,
 * requests the commands sent, and nextResult the outcome they get. gtest makes a new fixture for
 * each test, but within one test these records build up, so the order of clicks matters to the
 * later checks.
 */
#include <cmath>
#include <limits>

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include "VornStatusFixtures.h"
#include "vornkit/desktop/status/VornOffloadProgressBanner.h"
#include "vornkit/desktop/status/VornStatusColors.h"
#include "vornkit/desktop/status/VornStatusText.h"
#include "vornkit/desktop/status/VornSuiteQuickActionsStrip.h"
#include "vornkit/desktop/status/VornVirtualMemoryGaugeCard.h"
#include "vornkit/desktop/status/VornVirtualMemoryHeaderPill.h"

namespace {

using App = VornSuiteApp;
using VornStatusFixtures::StatusTest;
namespace Colors = VornStatusColors;

// A record in the middle of its run. The bytes, 512 MB of 2 GB, come to 25.6% while the fraction
// defaults to 0.5, so an expected "50%" proves that the percentage comes from the fraction. The
// Turkish detail is left empty for the fallback test.
VornHeapOffloadLiveProgress running(double fraction = 0.5)
{
    VornHeapOffloadLiveProgress p;
    p.isRunning = true;
    p.stepIndex = 2;
    p.totalSteps = 4;
    p.fractionCompleted = fraction;
    p.phaseTitleEN = "Freezing idle apps";
    p.phaseTitleTR = "Pasif uygulamalar donduruluyor";
    p.detailEN = "Safari, Mail";
    p.detailTR = "";
    p.allocatedBytes = 512'000'000;
    p.targetBytes = 2'000'000'000;
    p.livePressure = "warning";
    return p;
}

// Lays the widget out at the given width and returns its picture; many callers want just the
// layout and ignore the picture. adjustSize() replaces the size with the widget's own preferred
// one, so the second resize is needed to bring the asked width back, with a height measured after
// that adjustment.
QImage render(QWidget& widget, int width)
{
    widget.resize(width, widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height());
    widget.adjustSize();
    widget.resize(width, widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height());
    return widget.grab().toImage();
}

class VornOffloadProgressBannerTest : public StatusTest {};

TEST_F(VornOffloadProgressBannerTest, RunningRecordShowsStepCounterPercentAndCancel)
{
    int cancels = 0;
    int dismissals = 0;
    VornOffloadProgressBanner banner(running(), VornLanguage::en, false, [&] { ++cancels; }, [&] { ++dismissals; });
    render(banner, 480);
    EXPECT_TRUE(banner.showsSpinner());
    // stepIndex counts from 1 and is shown as it is, while stepPills() is indexed from 0, so step
    // 2 is stepPills()[1] below.
    EXPECT_EQ(banner.stepChip()->text(), "STEP 2/4");
    EXPECT_EQ(banner.percentText()->text(), "50%");
    ASSERT_NE(banner.byteCounter(), nullptr);
    EXPECT_EQ(banner.byteCounter()->text(), "512.0 MB / 2.00 GB");
    // The accent of a running banner follows livePressure, here "warning".
    EXPECT_EQ(banner.accentColor(), Colors::warning());
    ASSERT_NE(banner.control(), nullptr);
    EXPECT_EQ(banner.control()->text(), "Cancel");
    // Both callbacks are set, yet a click while running must reach the cancel one alone.
    QTest::mouseClick(banner.control(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(dismissals, 0);
    // Pill 1 done, pill 2 active in the accent, 3 and 4 pending.
    EXPECT_EQ(banner.stepPills()[0]->look().content, Colors::success());
    EXPECT_EQ(banner.stepPills()[1]->look().content, Colors::warning());
    EXPECT_EQ(banner.stepPills()[1]->look().symbol, "bolt.circle.fill");
    EXPECT_EQ(banner.stepPills()[3]->look().content, Colors::textMuted());
    EXPECT_EQ(banner.stepPills()[3]->look().symbol, "circle");
    // A fraction of 0.5 fills half the track; half a pixel is allowed for rounding.
    EXPECT_NEAR(banner.barFillWidth(), banner.barTrack().width() / 2, 0.5);

    // Without onCancel a running banner has no control: dismissing is never offered while running.
    VornOffloadProgressBanner bare(running(), VornLanguage::en, false, {}, [&] { ++dismissals; });
    EXPECT_EQ(bare.control(), nullptr);
}

TEST_F(VornOffloadProgressBannerTest, StoppedAndCompletedRecords)
{
    int dismissals = 0;
    auto stopped = running();
    // The same record once stopped: the byte counter goes, the step chip stays, and the one
    // control now calls the dismiss callback although a cancel callback is set as well.
    stopped.isRunning = false;
    VornOffloadProgressBanner banner(stopped, VornLanguage::en, false, [] {}, [&] { ++dismissals; });
    render(banner, 480);
    EXPECT_FALSE(banner.showsSpinner());
    EXPECT_EQ(banner.byteCounter(), nullptr);
    EXPECT_EQ(banner.stepChip()->text(), "STEP 2/4");
    ASSERT_NE(banner.control(), nullptr);
    EXPECT_FALSE(banner.control()->accessibleName().isEmpty());
    QTest::mouseClick(banner.control(), Qt::LeftButton);
    EXPECT_EQ(dismissals, 1);

    auto completed = running();
    // isRunning stays true here. The completed flag outranks it for the chip, and outranks the
    // critical pressure for the accent, but the spinner still follows isRunning.
    completed.isCompletedSummary = true;
    completed.livePressure = "critical";
    VornOffloadProgressBanner done(completed, VornLanguage::tr, false, {}, {});
    render(done, 480);
    EXPECT_TRUE(done.showsSpinner());
    EXPECT_EQ(done.stepChip()->text(), "TAMAMLANDI");
    EXPECT_EQ(done.accentColor(), Colors::success());
    // Step 2 keeps the stronger fill of 0.22 after completion, while step 3 gets 0.14. The
    // expected values go through withAlpha() too, because QColor stores alpha in 16 bits and 0.22
    // would not come back exactly.
    EXPECT_DOUBLE_EQ(done.stepPills()[1]->look().fill.alphaF(), Colors::withAlpha(Colors::success(), 0.22).alphaF());
    EXPECT_DOUBLE_EQ(done.stepPills()[2]->look().fill.alphaF(), Colors::withAlpha(Colors::success(), 0.14).alphaF());
}

TEST_F(VornOffloadProgressBannerTest, FractionsFromAnotherAppNeverLeaveTheBanner)
{
    struct Case {
        double fraction;
        const char* percent;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The percentage is not held to 0 to 100: 2 reads 200% and -1 reads -100%. Infinities are cut
    // to a finite bound, a fraction of 10000 either way, which gives 1000000%. NaN counts as 0,
    // and 0.001 is 0.1%, which rounds down to 0%.
    for (const Case& c : {Case {nan, "0%"}, Case {inf, "1000000%"}, Case {-inf, "-1000000%"}, Case {-1, "-100%"},
                          Case {2, "200%"}, Case {0.001, "0%"}, Case {0, "0%"}, Case {1.25, "125%"}}) {
        for (bool compact : {false, true}) {
            VornOffloadProgressBanner banner(running(c.fraction), VornLanguage::en, compact, {}, {});
            const QImage image = render(banner, 400);
            EXPECT_FALSE(image.isNull());
            EXPECT_EQ(banner.percentText()->text(), c.percent);
            const double fill = banner.barFillWidth();
            const QRectF track = banner.barTrack();
            EXPECT_TRUE(std::isfinite(fill)) << c.fraction;
            EXPECT_GE(fill, 0);
            // The fill may run past its track but not past the banner: a track starting at x can
            // be filled by at most the banner's width minus x. This is what bounds the infinite
            // case.
            EXPECT_LE(track.left() + fill, banner.width()) << c.fraction;
            if (c.fraction == 0.001) {
                // A thousandth of a track inside a 400 pixel banner is under half a pixel, so a
                // positive fraction is raised to a minimum of 6. Zero, negative and NaN fractions
                // get no such minimum and draw nothing.
                EXPECT_DOUBLE_EQ(fill, 6);
            }
            if (c.fraction == 0 || c.fraction < 0 || std::isnan(c.fraction)) {
                EXPECT_DOUBLE_EQ(fill, 0);
            }
            if (c.fraction == 1.25) {
                // 1.25 has to show as an overrun, so the fill must not be clamped to the track.
                EXPECT_GT(fill, track.width());
            }
        }
    }
}

TEST_F(VornOffloadProgressBannerTest, DetailLineFallsBackToEnglishAndCompactHasNoStepGrid)
{
    VornOffloadProgressBanner turkish(running(), VornLanguage::tr, false, {}, {});
    ASSERT_NE(turkish.detailText(), nullptr);
    EXPECT_EQ(turkish.detailText()->text(), "Safari, Mail");
    EXPECT_EQ(turkish.phaseTitle()->text(), "Pasif uygulamalar donduruluyor");
    auto empty = running();
    // With the English text gone too there is nothing to fall back to, and no detail label is
    // made; detailText() is then null and has to be checked before use.
    empty.detailEN.clear();
    VornOffloadProgressBanner none(empty, VornLanguage::tr, false, {}, {});
    EXPECT_EQ(none.detailText(), nullptr);

    auto longDetail = running();
    // 130 characters in long unbroken runs, too many for 320 pixels. The compact banner wraps them
    // onto two lines and ends the second with an ellipsis, whereas the full one keeps a single
    // line.
    longDetail.detailEN = "Frozen: " + std::string(40, 'x') + " " + std::string(40, 'y') + " " + std::string(40, 'z');
    VornOffloadProgressBanner compact(longDetail, VornLanguage::en, true, {}, {});
    render(compact, 320);
    // The compact form keeps the slots of stepPills() but leaves them null, so indexing works and
    // dereferencing does not.
    EXPECT_EQ(compact.stepPills()[0], nullptr);
    EXPECT_EQ(compact.detailText()->shownLines().size(), 2);
    EXPECT_TRUE(compact.detailText()->shownLines().back().endsWith(QStringLiteral("…")));
    VornOffloadProgressBanner full(longDetail, VornLanguage::en, false, {}, {});
    render(full, 320);
    EXPECT_EQ(full.detailText()->shownLines().size(), 1);

    // The memory app's texts are plain text, markup included.
    auto markup = running();
    markup.phaseTitleEN = "<b>bold</b> <img src=x>";
    VornOffloadProgressBanner plain(markup, VornLanguage::en, false, {}, {});
    EXPECT_EQ(plain.phaseTitle()->text(), "<b>bold</b> <img src=x>");
}

class VornVirtualMemoryHeaderPillTest : public StatusTest {};

TEST_F(VornVirtualMemoryHeaderPillTest, TitleColourIconAndClick)
{
    VornVirtualMemorySummary s;
    s.activeDiskPoolCount = 1;
    s.diskPoolVirtualBytes = 64'000'000'000;
    s.swapUsedBytes = 1'200'000'000;
    s.pressureLevel = "warning";
    int taps = 0;
    VornVirtualMemoryHeaderPill pill(s, VornLanguage::en, [&] { ++taps; }, runtime);
    EXPECT_EQ(pill.text(), "VM: Pool 64.00 GB + Swap 1.20 GB");
    // The disk pool decides the colour here, even with the pressure at "warning".
    EXPECT_EQ(pill.color(), Colors::accentViolet());
    EXPECT_EQ(pill.look().symbol, "externaldrive.badge.timemachine");
    EXPECT_EQ(pill.toolTip(), "Virtual Memory active — click to open VornHeap");
    render(pill, pill.sizeHint().width());
    QTest::mouseClick(&pill, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    // A callback given to the pill replaces its default action, so the runtime is not touched.
    EXPECT_TRUE(runtime.activated.empty());

    VornVirtualMemorySummary none;
    // With no callback a click goes to the runtime, and the clicks below step through its cases:
    // App::vornHeap missing, installed but not running, and running. It is opened in the second
    // case and activated in the third.
    VornVirtualMemoryHeaderPill fallback(none, VornLanguage::tr, {}, runtime);
    EXPECT_EQ(fallback.text(), "Sanal Bellek ON");
    EXPECT_EQ(fallback.look().symbol, "memorychip");
    EXPECT_EQ(fallback.color(), Colors::accentCyan());
    render(fallback, fallback.sizeHint().width());
    // Not installed: nothing happens.
    QTest::mouseClick(&fallback, Qt::LeftButton);
    EXPECT_TRUE(runtime.opened.empty());
    runtime.installed.insert(App::vornHeap);
    QTest::mouseClick(&fallback, Qt::LeftButton);
    EXPECT_EQ(runtime.opened, (std::vector<std::pair<App, bool>> {{App::vornHeap, true}}));
    runtime.running.insert(App::vornHeap);
    QTest::mouseClick(&fallback, Qt::LeftButton);
    EXPECT_EQ(runtime.activated, std::vector<App> {App::vornHeap});
}

class VornSuiteQuickActionsStripTest : public StatusTest {};

// Reads title() and not the button's text(), since Qt gives an ampersand in a button text a
// meaning of its own.
std::vector<QString> titles(const VornSuiteQuickActionsStrip& strip)
{
    std::vector<QString> list;
    for (auto* chip : strip.chips()) {
        list.push_back(chip->title());
    }
    return list;
}

TEST_F(VornSuiteQuickActionsStripTest, ShowsTheAvailableSiblingsChips)
{
    VornReapLiveStatus reap;
    reap.problematicCount = 2;
    VornSuiteQuickActionsStrip strip(App::vornHeap, std::nullopt, reap, VornLanguage::en, false, {}, dispatcher,
                                     availableOnly({App::vornReap, App::vornGauge}));
    // The host's own actions are left out, so App::vornHeap shows four chips of App::vornReap
    // followed by two of App::vornGauge. The 2 in the first title is problematicCount.
    EXPECT_EQ(titles(strip), (std::vector<QString> {"Kill Frozen (2)", "Target Window", "Quick Kill HUD", "24h Usage",
                                                    "Gauge HUD", "Thermals & Fan"}));
    ASSERT_NE(strip.header(), nullptr);
    EXPECT_EQ(strip.chips()[0]->look().content, QColor(Qt::white));
    EXPECT_EQ(strip.chips()[1]->look().content, Colors::rose());
    EXPECT_EQ(strip.chips()[1]->toolTip(), "Activate VornReap crosshair to click-kill any frozen window");
    EXPECT_EQ(strip.chips()[1]->accessibleName(), "Target Window");
    EXPECT_FALSE(render(strip, 900).isNull());

    VornVirtualMemorySummary vm;
    vm.frozenAppCount = 3;
    // Compact drops one chip per sibling, "24h Usage" and "Thermals & Fan" among them, which
    // leaves 2 + 3 + 1 = 6 out of 9. The thaw chip carries the frozen count of 3, but the kill
    // chip has no number because no reap status was given.
    VornSuiteQuickActionsStrip compact(App::vornKelo, vm, std::nullopt, VornLanguage::tr, true, {}, dispatcher,
                                       availableOnly({App::vornHeap, App::vornReap, App::vornGauge}));
    EXPECT_EQ(strip.header() != nullptr, true);
    EXPECT_EQ(compact.header(), nullptr);
    EXPECT_EQ(titles(compact), (std::vector<QString> {"Akıllı RAM Aç", "Donukları Uyandır (3)", "Donmuşları Öldür",
                                                      "Pencere Hedefle", "Hızlı Öldür HUD", "Gauge HUD"}));
}

// "Thermals & Fan" as a button text would make Alt+Space (the window menu's key) press the chip.
TEST_F(VornSuiteQuickActionsStripTest, NoCatalogueTitleRegistersAShortcut)
{
    const auto all = availableOnly({App::vornHeap, App::vornReap, App::vornGauge});
    VornVirtualMemorySummary vm;
    vm.frozenAppCount = 3;
    VornReapLiveStatus reap;
    reap.problematicCount = 2;
    for (const VornLanguage language : {VornLanguage::en, VornLanguage::tr}) {
        SCOPED_TRACE(language == VornLanguage::en ? "en" : "tr");
        // Asks the catalogue directly with the counts 3 and 2 that the strip takes from vm and
        // reap, so both lists should match index by index.
        const std::vector<VornSuiteQuickAction> catalogue =
            VornSuiteQuickActions::visibleActions(App::vornKelo, 3, 2, false, language, all);
        // Three heap, four reap and two gauge actions. The fixed number also keeps the loop below
        // from passing on an empty list, and has to change when an action is added.
        ASSERT_EQ(catalogue.size(), 9U);
        VornSuiteQuickActionsStrip strip(App::vornKelo, vm, reap, language, false, {}, dispatcher, all);
        ASSERT_EQ(strip.chips().size(), catalogue.size());
        for (std::size_t i = 0; i < catalogue.size(); ++i) {
            SCOPED_TRACE(catalogue[i].title);
            EXPECT_TRUE(strip.chips()[i]->shortcut().isEmpty());
            EXPECT_EQ(strip.chips()[i]->title(), QString::fromStdString(catalogue[i].title));
            EXPECT_EQ(strip.chips()[i]->accessibleName(), QString::fromStdString(catalogue[i].title));
        }
    }
}

TEST_F(VornSuiteQuickActionsStripTest, NothingAvailableTakesNoRoom)
{
    VornSuiteQuickActionsStrip strip(App::vornReap, std::nullopt, std::nullopt, VornLanguage::en, false, {}, dispatcher,
                                     availableOnly({App::vornReap}));
    // A strip doesn't offer its own app, and no other app is available, so no chips are left.
    EXPECT_TRUE(strip.isEmpty());
    EXPECT_EQ(strip.sizeHint(), QSize(0, 0));
    // The maximum size has to be zero as well, because a size hint alone would not stop a layout
    // from stretching the strip.
    EXPECT_EQ(strip.maximumSize(), QSize(0, 0));
    EXPECT_TRUE(strip.chips().empty());
}

TEST_F(VornSuiteQuickActionsStripTest, ATapSendsTheCommandAndReportsItsOutcome)
{
    runtime.running.insert(App::vornReap);
    VornSuiteQuickActionsStrip strip(App::vornKelo, std::nullopt, std::nullopt, VornLanguage::en, false,
                                     [this](const std::string& text) { feedback.push_back(text); }, dispatcher,
                                     availableOnly({App::vornReap}));
    render(strip, 700);
    ASSERT_EQ(strip.chips().size(), 4u);
    // The targeter goes to the running app through its slot and an announcement. It adds nothing
    // to requests, which is why a single entry is expected after both clicks.
    QTest::mouseClick(strip.chips()[1], Qt::LeftButton);
    EXPECT_EQ(feedback, std::vector<std::string> {"VornReap window targeter activated"});
    EXPECT_TRUE(slotExists(App::vornReap));
    EXPECT_EQ(announced, std::vector<std::string> {"VornReap"});
    // The kill chip sends a real command, and nextResult has to be set before the click, as the
    // outcome is reported straight away.
    nextResult.succeeded = false;
    QTest::mouseClick(strip.chips()[0], Qt::LeftButton);
    EXPECT_EQ(feedback.back(), "VornReap CLI is unavailable");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, VornSuiteCommandKind::reapAllFrozen);
    EXPECT_EQ(requests[0].from, App::vornKelo);
}

class VornVirtualMemoryGaugeCardTest : public StatusTest {
protected:
    // Builds a card hosted by App::vornKelo and lays it out at 620 pixels, so geometry can be read
    // at once. With cli set, the command-line tool is reported for App::vornHeap alone. The
    // feedback callback holds the fixture's this, so a card must not outlive its test; cli is
    // captured by value because the card outlives this call.
    std::unique_ptr<VornVirtualMemoryGaugeCard> card(const VornVirtualMemorySummary& s, VornLanguage language,
                                                     bool cli = false)
    {
        auto made = std::make_unique<VornVirtualMemoryGaugeCard>(
            s, language, Colors::accentViolet(), App::vornKelo,
            [this](const std::string& text) { feedback.push_back(text); }, dispatcher,
            [cli](App app) { return cli && app == App::vornHeap; });
        render(*made, 620);
        return made;
    }
    static std::vector<QString> badgeTexts(const VornVirtualMemoryGaugeCard& c)
    {
        std::vector<QString> list;
        for (auto* badge : c.badges()) {
            list.push_back(badge->title());
        }
        return list;
    }
    static std::vector<QString> buttonTexts(const VornVirtualMemoryGaugeCard& c)
    {
        std::vector<QString> list;
        for (auto* button : c.actionButtons()) {
            list.push_back(button->title());
        }
        return list;
    }
};

TEST_F(VornVirtualMemoryGaugeCardTest, AllZeroSummaryIsOnStandby)
{
    VornVirtualMemorySummary s;
    const auto c = card(s, VornLanguage::en);
    EXPECT_EQ(c->statusColor(), Colors::success());
    EXPECT_EQ(badgeTexts(*c), (std::vector<QString> {"Virtual Memory & VornHeap Pools", "STANDBY"}));
    // The heading contains an ampersand, which must not turn into a keyboard shortcut.
    EXPECT_TRUE(c->badges()[0]->shortcut().isEmpty());
    // A total of zero reads as 0% and leaves the bar empty, so the division by the total has to be
    // guarded.
    EXPECT_EQ(c->gauges()[0]->value(), "0 B / 0 B (0%)");
    EXPECT_DOUBLE_EQ(c->gauges()[0]->fillWidth(), 0);
    EXPECT_EQ(c->gauges()[1]->value(), "0 B (Standby)");
    EXPECT_EQ(c->pills()[0]->label(), "macOS Swap");
    EXPECT_EQ(c->pills()[0]->value(), "0 B / 0 B");
    EXPECT_EQ(c->pills()[0]->detail(), "");
    EXPECT_EQ(c->pills()[0]->tint(), Colors::textSecondary());
    EXPECT_EQ(c->pills()[1]->value(), "Off");
    EXPECT_EQ(c->pills()[1]->tint(), Colors::textMuted());
    EXPECT_EQ(c->pills()[2]->value(), "Off");
    EXPECT_EQ(c->pills()[3]->value(), "0 frozen");
    EXPECT_EQ(c->pills()[3]->tint(), Colors::textMuted());
    // App::vornHeap is neither installed nor reachable through a CLI here, so there is nothing to
    // offer.
    EXPECT_TRUE(c->actionButtons().empty());

    // Pressure alone changes the status colour but not the state badge, which still says STANDBY
    // with nothing in use.
    s.pressureLevel = "critical";
    const auto critical = card(s, VornLanguage::en);
    EXPECT_EQ(critical->statusColor(), Colors::danger());
    EXPECT_EQ(badgeTexts(*critical)[1], "STANDBY");
}

TEST_F(VornVirtualMemoryGaugeCardTest, SwapInUseAndTurkishPhysicalFigures)
{
    VornVirtualMemorySummary s;
    s.swapUsedBytes = 1'073'741'824;
    s.swapTotalBytes = 2'147'483'648;
    s.swapEncrypted = true;
    s.physicalTotalBytes = 17'179'869'184;
    s.physicalUsedBytes = 8'589'934'592;
    s.isVornHeapRunning = true;
    const auto c = card(s, VornLanguage::en);
    EXPECT_EQ(c->statusColor(), Colors::accentCyan());
    // The effective figure is physical total plus swap total: 17,179,869,184 + 2,147,483,648 =
    // 19,327,352,832 bytes, shown as 19.33 GB. Used swap plays no part in it.
    EXPECT_EQ(badgeTexts(*c), (std::vector<QString> {"Virtual Memory & VornHeap Pools", "ACTIVE", "VornHeap Live",
                                                     "Effective: 19.33 GB"}));
    EXPECT_EQ(c->gauges()[1]->value(), "1.07 GB / 2.15 GB (50%)");
    EXPECT_EQ(c->pills()[0]->detail(), "50% • AES-XTS");
    EXPECT_EQ(c->pills()[0]->tint(), Colors::accentCyan());
    EXPECT_NEAR(c->gauges()[0]->fillWidth(), c->gauges()[0]->width() / 2.0, 0.5);

    // More swap used than the total of 2,147,483,648 would be about 140%; the pill has to stop at
    // 100%. The file count of 3 goes into the label, which had no number while the count was 0.
    s.swapUsedBytes = 3'000'000'000;
    s.swapEncrypted = false;
    s.swapFileCount = 3;
    const auto turkish = card(s, VornLanguage::tr);
    EXPECT_EQ(turkish->gauges()[0]->title(), "Fiziksel RAM");
    EXPECT_EQ(turkish->gauges()[0]->value(), "8.59 GB / 17.18 GB (50%)");
    EXPECT_EQ(turkish->pills()[0]->detail(), "100% • Plain");
    EXPECT_EQ(turkish->pills()[0]->label(), "macOS Swap (3)");
    EXPECT_EQ(badgeTexts(*turkish)[1], "AÇIK");
}

TEST_F(VornVirtualMemoryGaugeCardTest, FrozenAppsPoolNamesAndButtons)
{
    VornVirtualMemorySummary s;
    s.frozenAppCount = 2;
    s.reclaimedFromFrozenBytes = 1'500'000'000;
    // Names without a pool count: the pill still says Off, as the count decides that, but its
    // detail line lists the names.
    s.diskPoolNames = {"a", "b"};
    runtime.installed.insert(App::vornHeap);
    const auto c = card(s, VornLanguage::en);
    EXPECT_EQ(c->pills()[3]->value(), "2 frozen");
    EXPECT_EQ(c->pills()[3]->detail(), "↓ 1.50 GB");
    EXPECT_EQ(c->pills()[3]->tint(), Colors::warning());
    EXPECT_EQ(c->pills()[1]->value(), "Off");
    EXPECT_EQ(c->pills()[1]->detail(), "a, b");
    EXPECT_EQ(buttonTexts(*c), (std::vector<QString> {"Smart Offload", "Thaw (2)", "Disk Lab"}));

    // With just the CLI left, offload and thaw can still be sent as commands. Disk Lab needs the
    // app itself and drops out.
    runtime.installed.clear();
    const auto toolOnly = card(s, VornLanguage::en, true);
    EXPECT_EQ(buttonTexts(*toolOnly), (std::vector<QString> {"Smart Offload", "Thaw (2)"}));
}

TEST_F(VornVirtualMemoryGaugeCardTest, CommandsReportByTheirOwnRules)
{
    VornVirtualMemorySummary s;
    s.frozenAppCount = 1;
    runtime.installed.insert(App::vornHeap);
    const auto c = card(s, VornLanguage::en);
    ASSERT_EQ(c->actionButtons().size(), 3u);
    nextResult.succeeded = true;
    QTest::mouseClick(c->actionButtons()[0], Qt::LeftButton);
    // Offload reported its completion in a text of its own. Thaw passes on nextResult.summary
    // instead, so setting the summary before the third click changes what that click reports.
    nextResult.succeeded = false;
    QTest::mouseClick(c->actionButtons()[1], Qt::LeftButton);
    nextResult.summary = "VornHeap CLI not found and app is not running in background.";
    QTest::mouseClick(c->actionButtons()[1], Qt::LeftButton);
    EXPECT_EQ(feedback, (std::vector<std::string> {"Completed VornHeap Smart RAM Offload", "",
                                                    "VornHeap CLI not found and app is not running in background."}));
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].kind, VornSuiteCommandKind::heapSmartOffload);
    EXPECT_EQ(requests[1].kind, VornSuiteCommandKind::heapThawAll);

    // Disk Lab: written and opened at the front, never reported.
    QTest::mouseClick(c->actionButtons()[2], Qt::LeftButton);
    // App::vornHeap is installed but not running, so its slot is filled and the app opened, with
    // no announcement. The strip test above shows the other case, a running app that is announced
    // to.
    EXPECT_EQ(feedback.size(), 3u);
    EXPECT_TRUE(slotExists(App::vornHeap));
    EXPECT_EQ(runtime.opened, (std::vector<std::pair<App, bool>> {{App::vornHeap, true}}));
    EXPECT_TRUE(announced.empty());
}

TEST_F(VornVirtualMemoryGaugeCardTest, NarrowCardStacksTheHeaderAndTheGrids)
{
    VornVirtualMemorySummary s;
    s.frozenAppCount = 4;
    s.swapUsedBytes = 1;
    s.swapTotalBytes = 10;
    runtime.installed.insert(App::vornHeap);
    // The same card is laid out at 620, then 1100, then 300 pixels, so the arrangement has to
    // follow a resize and can't be settled once in the constructor. Frozen apps and an installed
    // App::vornHeap make sure that action buttons are present.
    auto c = card(s, VornLanguage::tr);
    render(*c, 1100);
    EXPECT_TRUE(c->headerInOneRow());
    EXPECT_EQ(c->gauges()[0]->y(), c->gauges()[1]->y());
    render(*c, 300);
    EXPECT_FALSE(c->headerInOneRow());
    // Side by side the two gauges share a y; stacked, the second one lies below the first.
    EXPECT_LT(c->gauges()[0]->y(), c->gauges()[1]->y());
    for (auto* pill : c->pills()) {
        // QRect::right() is x + width - 1, so a pill flush with the edge of a 300 pixel card gives
        // 299.
        EXPECT_LE(pill->geometry().right(), c->width());
    }
}

} // namespace
