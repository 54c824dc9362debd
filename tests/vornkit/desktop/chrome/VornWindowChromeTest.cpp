/*
 * Checks the window chrome on Qt's offscreen platform: how titlebar clearances are calculated,
 * what a titlebar double click does, how header bars follow the metrics, and how the activation
 * delegate reopens windows and logs a launch. The pure calculations are compared with worked
 * numbers, while the rest drives real widgets and looks at their state afterwards. The fixture
 * creates the one QApplication before a test body builds its widgets. State changes that arrive
 * through the event loop are waited for with processEvents() or qWaitFor() before they are
 * checked.
 */
#include <vector>

#include <sys/utsname.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "SystemSources.h"
#include "VornTestEnvironment.h"
#include "vornkit/desktop/chrome/VornAppActivationDelegate.h"
#include "vornkit/desktop/chrome/VornHeaderBar.h"
#include "vornkit/desktop/chrome/VornTitlebarMetricsObserver.h"
#include "vornkit/desktop/chrome/VornUnifiedTitlebarMetrics.h"
#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornGroundBackground.h"
#include "vornkit/logging/VornAppLogger.h"
#include "vornkit/notifications/VornNotificationCenter.h"
#include "vornkit/version/VornAppVersion.h"

namespace {

// Creates the application on the first call and returns the same one afterwards, since Qt allows a
// single instance per process. QApplication keeps references to argc and argv, so they are static
// and live as long as it does. It is never deleted, which keeps Qt's teardown out of static
// destruction.
QApplication& application()
{
    static int argc = 1;
    static char name[] = "test_vornkit_desktop_chrome";
    static char* argv[] = {name, nullptr};
    // Must be set before the constructor below, which picks the platform plugin; later it would
    // have no effect and the tests would need a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* const app = new QApplication(argc, argv);
    return *app;
}

using Metrics = VornUnifiedTitlebarMetrics;

class VornWindowChromeTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        application();
    }
};

// The expected values are leading clearance, button height, button centre, top clearance and the
// full-screen flag. With a measured centre of 27.5 and a gap of 14 the top clearance is 41.5,
// rounded up to 42; with the fallback centre it is 23 + 14 = 37.
TEST_F(VornWindowChromeTest, CalculatesClearancesFromTheButtonsOrFallsBack)
{
    // The button ending at 69.5 with a gap of 14: 83.5 rounded up.
    EXPECT_EQ(Metrics::calculate(69.5, 20, 27.5, false, 16, 14, 14), (Metrics{84, 20, 27.5, 42, false}));
    // Nothing measured: the fallbacks, whose bottom differs from the default value's.
    EXPECT_EQ(Metrics::calculate(0, 0, 0, false, 16, 14, 14), (Metrics{93, 26, 23, 37, false}));
    // Negative measurements count as nothing measured and give the same result as zeros.
    EXPECT_EQ(Metrics::calculate(-3, -1, -2, false, 16, 14, 14), (Metrics{93, 26, 23, 37, false}));
    EXPECT_EQ(Metrics{}, (Metrics{93, 26, 33, 37, false}));
    // Full screen ignores the buttons.
    EXPECT_EQ(Metrics::calculate(69.5, 20, 27.5, true, 16, 14, 14), (Metrics{16, 26, 0, 16, true}));
    // The default top clearance of 37 plus the extra 6 gives 43.
    EXPECT_EQ(vornSidebarTitlebarClearance(Metrics{}, 6), 43);
}

TEST_F(VornWindowChromeTest, DoubleClickPreferenceMinimisesDoesNothingOrZooms)
{
    // Zoom is the answer when no preference is stored, and "Fill" maps to it as well; just
    // "Minimize" and "None" lead elsewhere.
    EXPECT_EQ(vornTitlebarDoubleClickAction(std::nullopt), VornTitlebarDoubleClickAction::zoom);
    EXPECT_EQ(vornTitlebarDoubleClickAction("Maximize"), VornTitlebarDoubleClickAction::zoom);
    EXPECT_EQ(vornTitlebarDoubleClickAction("Fill"), VornTitlebarDoubleClickAction::zoom);
    EXPECT_EQ(vornTitlebarDoubleClickAction("Minimize"), VornTitlebarDoubleClickAction::minimize);
    EXPECT_EQ(vornTitlebarDoubleClickAction("None"), VornTitlebarDoubleClickAction::none);

    QWidget window;
    window.show();
    // Zoom is a toggle: the first call maximises the window, and the second, on a maximised
    // window, restores it. The later steps rely on that restored state.
    VornWindowDragArea::performDoubleClick(window, VornTitlebarDoubleClickAction::zoom);
    EXPECT_TRUE(window.isMaximized());
    VornWindowDragArea::performDoubleClick(window, VornTitlebarDoubleClickAction::zoom);
    EXPECT_FALSE(window.isMaximized());
    VornWindowDragArea::performDoubleClick(window, VornTitlebarDoubleClickAction::none);
    EXPECT_EQ(window.windowState(), Qt::WindowNoState);
    VornWindowDragArea::performDoubleClick(window, VornTitlebarDoubleClickAction::minimize);
    EXPECT_TRUE(window.isMinimized());
}

TEST_F(VornWindowChromeTest, HeaderBarsFollowTheWindowsMetricsAndReportOnlyChanges)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new VornHeaderBar(52, 16, 8, QColor(0, 0, 0, 41));
    column->addWidget(bar);
    column->addStretch();
    // No metrics have reached the bar yet, so its leading margin is the default clearance of 93.
    // The constructor's 16 is the trailing margin and its 8 the margin above and below.
    EXPECT_EQ(bar->contentLayout()->contentsMargins(), QMargins(93, 8, 16, 8));
    EXPECT_EQ(bar->minimumHeight(), 52);

    std::vector<Metrics> reports;
    // The callback only records, so these reports don't move the bar. The vector is declared first
    // because the callback refers to it and must not outlive it.
    VornTitlebarMetricsObserver observer(16, 14, [&](const Metrics& metrics) { reports.push_back(metrics); });
    window.resize(500, 300);
    window.show();
    observer.attach(&window);
    observer.attach(&window); // the same window: measures again, nothing new to say
    window.resize(520, 320);
    QApplication::processEvents();
    // Two attaches and a resize still yield one report, because the measured metrics stayed equal.
    // The ASSERT stops the test before an index could run past the end.
    ASSERT_EQ(reports.size(), 1U);
    // The leading clearance is the plain margin of 16, not the fallback of 93. Apart from the flag
    // these are the values calculate() gives for full screen, so the flag alone is enough to make
    // the next report a change.
    EXPECT_EQ(reports[0], (Metrics{16, 26, 0, 16, false}));

    window.showFullScreen();
    QApplication::processEvents();
    ASSERT_EQ(reports.size(), 2U);
    EXPECT_TRUE(reports[1].isFullScreen);

    // Attaching null detaches the observer: leaving full screen afterwards would be a change, yet
    // the count stays at 2.
    observer.attach(nullptr);
    window.showNormal();
    QApplication::processEvents();
    EXPECT_EQ(reports.size(), 2U);

    // This call does pass the metrics on to the header bar inside the window, whose leading margin
    // drops from 93 to 16.
    vornUnifiedTitlebarWindow(&window, VornUnifiedTitlebarMode::unifiedHeader, 16, 14);
    EXPECT_EQ(bar->contentLayout()->contentsMargins(), QMargins(16, 8, 16, 8));
}

TEST_F(VornWindowChromeTest, ReopenWithoutVisibleWindowsAsksOnceAndShowsNothing)
{
    int asked = 0;
    const auto token = VornNotificationCenter::defaultCenter().addObserver(std::string(vornReopenStudioWindow),
                                                                          [&](const VornNotification&) { ++asked; });
    QWidget main;
    VornAppActivationDelegate delegate;
    // With no visible window the delegate posts a notification and reports the reopen as handled;
    // it doesn't show the hidden window itself.
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(false));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(main.isVisible());
    // The default center outlives this test, and the observer refers to the local counter, so it
    // must be removed before the counter goes out of scope.
    VornNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(VornWindowChromeTest, BringsTheMainWindowForwardRestoringItAndSkipsPanels)
{
    QWidget panel(nullptr, Qt::Tool);
    panel.show();
    // A visible tool window alone doesn't count as a main window, so there is nothing to bring
    // forward.
    EXPECT_EQ(VornAppActivationDelegate::bringStudioWindowToFront(), nullptr);

    QWidget main;
    main.show();
    main.showMinimized();
    EXPECT_TRUE(main.isMinimized());
    VornAppActivationDelegate delegate;
    // The reopen restores the window within the call, so no event processing is needed before the
    // check, unlike the launch path below.
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(true));
    EXPECT_FALSE(main.isMinimized());

    main.showMinimized();
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(main.isMinimized()); // deferred
    // Runs the event loop so the postponed restore can happen, and gives up after two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !main.isMinimized(); }, 2000));
}

TEST_F(VornWindowChromeTest, LaunchLineNamesAppVersionBuildAndSystem)
{
    EXPECT_EQ(VornAppActivationDelegate::launchMessage("VornKelo", "1.2.0", "120", "Debian GNU/Linux 12 (bookworm)"),
              "VornKelo v1.2.0 (120) launched (Debian GNU/Linux 12 (bookworm))");
    // The same text as argv[0] in application(); the two have to change together.
    EXPECT_EQ(VornAppActivationDelegate::applicationName(), "test_vornkit_desktop_chrome");
}

// The launch line names the system as the application's own delegate does: the kernel and the architecture, not
// the distribution.
TEST_F(VornWindowChromeTest, LaunchLineNamesTheKernelAndArchitecture)
{
    struct utsname names {};
    ASSERT_EQ(::uname(&names), 0);
    // Built here from uname() and Qt rather than taken from the delegate, so the comparison is
    // independent. A release of 6.1.0 on x86_64 would give "Linux 6.1.0 x86_64".
    const std::string system =
        std::string("Linux ") + names.release + " " + QSysInfo::currentCpuArchitecture().toStdString();
    EXPECT_EQ(VornAppActivationDelegate::systemVersion(), system);

    // The logger is shared with the delegate so the test can read back what was logged.
    auto logger = std::make_shared<VornAppLogger>("Chrome", root() / "logs", 1 << 20, 1, systemClock());
    VornAppActivationDelegate delegate(logger);
    delegate.applicationDidFinishLaunching();
    const VornAppVersion version = VornAppVersion::current("1.0.0", "100");
    // Asks for up to ten entries at the lowest level used here, so that a second, unexpected entry
    // would show up in the count.
    const auto entries = logger->recentEntries(10, VornLogLevel::debug);
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].category, "lifecycle");
    EXPECT_EQ(entries[0].message, VornAppActivationDelegate::applicationName() + " v" + version.shortVersion + " (" +
                                      version.buildNumber + ") launched (" + system + ")");
}

TEST_F(VornWindowChromeTest, RendersAHeaderBarForReview)
{
    // Writes pictures only when the variable names a folder; otherwise the test is skipped. The
    // folder has to exist, as saving an image doesn't create it.
    const QByteArray folder = qgetenv("VORNKELO_SHOTS_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VORNKELO_SHOTS_DIR not set";
    for (const bool turkish : {false, true}) {
        QWidget window;
        // Created before the bar and kept out of the layout, so it is stacked beneath the bar as a
        // sibling.
        new VornGroundBackground(VornProductPalette::deepEmerald, &window);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* bar = new VornHeaderBar(52, 16, 8, QColor(0, 0, 0, 41));
        auto* title = new QLabel(turkish ? QStringLiteral("Kasa") : QStringLiteral("Vault"));
        title->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.96); font-weight: 600; font-size: 14pt;"));
        bar->contentLayout()->addWidget(title);
        bar->contentLayout()->addStretch();
        bar->contentLayout()->addWidget(new VornGlassButton(turkish ? QStringLiteral("Kilitle") : QStringLiteral("Lock")));
        column->addWidget(bar);
        column->addStretch();
        window.resize(480, 160);
        window.show();
        vornUnifiedTitlebarWindow(&window, VornUnifiedTitlebarMode::unifiedHeader, 16, 14);
        // Lets pending layout and metrics changes take effect before the window is grabbed.
        QApplication::processEvents();
        window.grab().save(QString::fromUtf8(folder) + (turkish ? "/header-bar-tr.png" : "/header-bar-en.png"));
    }
}

} // namespace
