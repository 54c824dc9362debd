/*
 * Drives the version and logs page, and the badge button that opens it, through their own buttons,
 * and reads back what they show. The fixture gives each page a release folder and a logger with
 * real files, both made for the test, and a revealer that only records its calls. The page reads
 * the log when it is built and again on filter, refresh and clear, but does not follow the file by
 * itself; its release notes are read only once. Rows are replaced on each reload, so posted events
 * and pending deletions must be worked off before labels are counted.
 */
#include "SystemSources.h"
#include "vornkit/desktop/version/VornVersionAndLogsView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "../feedback/FeedbackTestSupport.h"
#include "VornTestEnvironment.h"
#include "vornkit/desktop/feedback/VornFeedbackButton.h"
#include "vornkit/desktop/version/VornVersionBadge.h"
#include "vornkit/desktop/version/VornVersionBadgeButton.h"
// The log sink has a member function named emit, which Qt's keyword macro of that name would erase.
#undef emit
#include "vornkit/logging/VornAppLogger.h"
#include "vornkit/logging/VornLogRevealer.h"
#include "vornkit/logging/VornLogSink.h"

namespace {

namespace fs = std::filesystem;

// Keeps the two requests in separate lists, so a test can tell a revealed file from an opened
// folder without a file manager starting.
class RecordingRevealer final : public VornLogRevealer {
public:
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
    void revealFile(const fs::path& file) override { files.push_back(file); }
    void openFolder(const fs::path& folder) override { folders.push_back(folder); }
};

// Drops what the logger sends to its sink; the tests read the log from the logger's files instead.
class NullSink final : public VornLogSink {
public:
    void write(VornLogLevel, std::string_view, std::string_view) override {}
};

class VornVersionAndLogsViewTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        // The application has to exist before the first widget is made.
        feedbackTestApplication();
        releases = makeFolder("releases");
        // The revealer is created with the fixture's members, before SetUp runs, so the logger can
        // take it here and the tests can inspect the same object later.
        logger = std::make_shared<VornAppLogger>("Test App", makeFolder("logs"), 1024 * 1024, 2,
                                                 systemClock(), [] { return VornAppVersion {"1.2.0", "120"}; },
                                                 std::make_shared<NullSink>(), revealer);
    }

    // Builds a page on the fixture's logger and release folder and shows it. The close callback
    // decides the mode: with one the page is a sheet, and with an empty one it is embedded. The
    // callback counts into the fixture, so a page must not outlive it.
    std::unique_ptr<VornVersionAndLogsView> makeView(VornLanguage language = VornLanguage::en, bool sheet = true,
                                                     std::vector<VornReleaseLogRecord> fallback = {})
    {
        std::function<void()> onClose;
        if (sheet) {
            onClose = [this] { ++closes; };
        }
        auto view = std::make_unique<VornVersionAndLogsView>("Test App", VornAppVersion {"1.2.0", "120"}, logger,
                                                             VornProductPalette::deepEmerald, language, std::move(fallback),
                                                             onClose, nullptr, releases);
        view->resize(760, 600);
        view->show();
        return view;
    }

    static std::vector<QString> texts(const QWidget& root, const char* objectName)
    {
        // Rows are replaced on reloads: let the old ones go and the new ones show first.
        QCoreApplication::sendPostedEvents();
        // Widgets released with deleteLater wait for an event loop, and none runs here, so their
        // event type has to be named for them to go now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::vector<QString> out;
        for (const QLabel* label : root.findChildren<QLabel*>(objectName)) {
            // Asks whether the label would show if the root did, so labels hidden on purpose are
            // left out even when the window itself is not on screen.
            if (label->isVisibleTo(&root)) {
                out.push_back(label->text());
            }
        }
        return out;
    }

    // Keeps the order of the page's own entries, so comparing the result also checks the sorting.
    static std::vector<std::string> messages(const VornVersionAndLogsView& view)
    {
        std::vector<std::string> out;
        for (const VornLogEntry& entry : view.entries()) {
            out.push_back(entry.message);
        }
        return out;
    }

    fs::path releases;
    std::shared_ptr<RecordingRevealer> revealer = std::make_shared<RecordingRevealer>();
    std::shared_ptr<VornAppLogger> logger;
    // Counts close requests only. The page stays alive after one, so a test can go on using it.
    int closes = 0;
};

TEST_F(VornVersionAndLogsViewTest, TimeCellTakesEightCharactersAfterTheT)
{
    EXPECT_EQ(VornVersionAndLogsView::timeCell("2026-01-02T03:04:05.678Z"), "03:04:05");
    // Fewer than eight characters follow the T, so the cell takes what is there.
    EXPECT_EQ(VornVersionAndLogsView::timeCell("2026-01-02T03:04"), "03:04");
    // The only t after the start is a small one and does not count as the separator, so the first
    // eight characters of the whole text are taken.
    EXPECT_EQ(VornVersionAndLogsView::timeCell("yesterday at noon"), "yesterda");
    EXPECT_EQ(VornVersionAndLogsView::timeCell("noon"), "noon");
    EXPECT_EQ(VornVersionAndLogsView::timeCell(""), "");
}

TEST_F(VornVersionAndLogsViewTest, SheetModeHasAHeaderAndEscapeWhileEmbeddedModeHasNeither)
{
    // Without a close callback there is nothing for a close button or Escape to call.
    const auto embedded = makeView(VornLanguage::en, false);
    EXPECT_EQ(embedded->closeButton(), nullptr);
    EXPECT_TRUE(texts(*embedded, "versionLogsTitle").empty());

    const auto sheet = makeView();
    EXPECT_EQ(texts(*sheet, "versionLogsTitle"), (std::vector<QString> {"Test App · Version & Logs"}));
    sheet->closeButton()->click();
    EXPECT_EQ(closes, 1);
    sheet->activateWindow();
    // Key shortcuts act only in the active window, so the test stops here if the window system
    // does not activate it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    // The focus sits on a button inside the page, which shows that Escape works from a child and
    // not just from the page itself. It raises the count from 1 to 2.
    sheet->copyButton()->setFocus();
    QTest::keyClick(sheet->copyButton(), Qt::Key_Escape);
    EXPECT_EQ(closes, 2);
    // The log file is named after the app: "Test App" becomes test-app.log.
    EXPECT_EQ(texts(*sheet, "logFileName"), (std::vector<QString> {"test-app.log"}));
}

TEST_F(VornVersionAndLogsViewTest, ReleaseNotesOfOtherAppsFallBackAndBothEmptySayNone)
{
    // A valid record, but for another app, so it must count as no record at all.
    VornTestFiles::writeText(releases / "release-log.jsonl",
                             R"({"timestamp":"2026-03-01T10:00:00Z","app":"Other","toVersion":"9.0.0"})" "\n");
    const auto none = makeView();
    EXPECT_TRUE(none->releases().empty());
    EXPECT_EQ(texts(*none, "noReleases"), (std::vector<QString> {"No release log records found for this build."}));

    // The other app's file is still in place, so this also shows that records of other apps do not
    // keep the fallback from being used.
    VornReleaseLogRecord fallback;
    fallback.timestamp = "2026";
    fallback.app = "Test App";
    fallback.toVersion = "0.9.0";
    fallback.details = {};
    const auto shown = makeView(VornLanguage::en, true, {fallback});
    ASSERT_EQ(shown->releases().size(), 1U);
    EXPECT_TRUE(texts(*shown, "noReleases").empty());
    EXPECT_TRUE(texts(*shown, "releaseSummary").empty()); // no summary in any language: no line
    EXPECT_TRUE(texts(*shown, "releaseDetail").empty());
}

TEST_F(VornVersionAndLogsViewTest, ReleaseBlocksShowTheSummaryAndDetailsInTheViewsLanguage)
{
    // The older record comes first in the file and writes the app name in small letters; both must
    // be found and shown with the newest first. Only the newer one has Turkish texts.
    VornTestFiles::writeText(
        releases / "release-log.jsonl",
        R"({"timestamp":"2026-03-01T10:00:00Z","app":"test app","toVersion":"1.1.0","summary":"Old","details":["a"]})" "\n"
        R"({"timestamp":"2026-04-01T10:00:00Z","app":"Test App","toVersion":"1.2.0","summary":"New","summary_i18n":{"tr":"Yeni"},"details_i18n":{"tr":["b","c"]}})" "\n");
    const auto view = makeView(VornLanguage::tr);
    ASSERT_EQ(view->releases().size(), 2U);
    EXPECT_EQ(view->releases()[0].toVersion, "1.2.0");
    // "Yeni" comes from the Turkish texts, while the older record has none and falls back to its
    // plain summary.
    EXPECT_EQ(texts(*view, "releaseSummary"), (std::vector<QString> {"Yeni", "Old"}));
    // Details stay in their order within a release, and the releases follow each other newest
    // first: b and c, then a from the plain list.
    EXPECT_EQ(texts(*view, "releaseDetail"), (std::vector<QString> {"• b", "• c", "• a"}));

    // Refresh and the filter never reload the release card.
    fs::remove(releases / "release-log.jsonl");
    // The file is gone by now, so a reload would leave the card empty instead of keeping its 2
    // records.
    view->refreshButton()->click();
    view->filterButton(VornLogLevel::warn)->click();
    EXPECT_EQ(view->releases().size(), 2U);
}

TEST_F(VornVersionAndLogsViewTest, FilterRefreshAndClearReadTheLogNewestFirst)
{
    logger->debug("d1", "app");
    logger->info("i1", "vault");
    logger->warn("w1", "vault");
    logger->error("e1", "sync");
    const auto view = makeView();
    EXPECT_EQ(messages(*view), (std::vector<std::string> {"e1", "w1", "i1", "d1"}));
    // The lowest level is the default, so a new page hides nothing.
    EXPECT_TRUE(view->filterButton(VornLogLevel::debug)->isChecked());

    // The filter is a lower bound, not an exact match: the error entry stays beside the warning.
    view->filterButton(VornLogLevel::warn)->click();
    EXPECT_EQ(view->selectedMinLevel(), VornLogLevel::warn);
    EXPECT_EQ(messages(*view), (std::vector<std::string> {"e1", "w1"}));
    EXPECT_EQ(texts(*view, "logMessage"), (std::vector<QString> {"e1", "w1"}));

    logger->warn("w2", "vault");
    EXPECT_EQ(messages(*view).size(), 2U); // the page does not follow the file by itself
    view->refreshButton()->click();
    // Refresh picks up w2 and keeps the chosen level, so i1 and d1 stay out.
    EXPECT_EQ(messages(*view), (std::vector<std::string> {"w2", "e1", "w1"}));

    view->clearButton()->click();
    EXPECT_TRUE(view->entries().empty());
    // Clearing removes the log file itself and does not just empty it.
    EXPECT_FALSE(fs::exists(logger->currentLogFile()));
    EXPECT_EQ(texts(*view, "noEntries"), (std::vector<QString> {"No runtime log entries match the filter yet."}));
}

TEST_F(VornVersionAndLogsViewTest, ListShowsAtMost120AndCopyExportsAtMost250OldestFirst)
{
    // With the warning below there are 301 entries, more than both the 120 of the list and the 250
    // of the copy.
    for (int i = 0; i < 300; ++i) {
        logger->info("line " + std::to_string(i), "bulk");
    }
    logger->warn("multi\nline message that is long enough to wrap across the message cell of the row", "bulk");
    const auto view = makeView();
    EXPECT_EQ(view->entries().size(), 120U);
    // The first row is the newest entry, the long warning.
    EXPECT_TRUE(view->findChildren<QLabel*>("logMessage").front()->wordWrap());

    view->copyButton()->click();
    const QString copied = QGuiApplication::clipboard()->text();
    // The copied text comes from the logger's export, not from the rows on screen, so it goes
    // beyond the 120 entries shown.
    EXPECT_EQ(copied.toStdString(), logger->exportPlainText(250, VornLogLevel::debug));
    // 250 entries are parted by 249 line feeds, and the one inside the warning makes 250.
    EXPECT_EQ(copied.count('\n'), 250); // 250 entries, one of them holding a line feed, no final one
    EXPECT_TRUE(copied.startsWith("["));
    EXPECT_TRUE(view->copiedToast());
    EXPECT_TRUE(view->copyButton()->text().endsWith("Copied"));

    // No error was logged. Copying then replaces the clipboard with an empty text, so the earlier
    // export does not stay there looking like the new result.
    view->filterButton(VornLogLevel::error)->click();
    view->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString()); // nothing matches: the empty text
    EXPECT_TRUE(view->copyButton()->text().endsWith("Copied"));
}

// At the sheet's smallest size the page scrolls; a log row never gets less height than its wrapped text needs.
TEST_F(VornVersionAndLogsViewTest, LogRowsKeepTheHeightOfTheirWrappedTextAtTheSmallestSize)
{
    for (int i = 0; i < 8; ++i) {
        logger->warn("Clipboard cleared early because another program took it over while the countdown was still "
                     "running; the copied secret was removed " + std::to_string(i),
                     "clipboard-and-a-long-category");
    }
    const auto view = makeView();
    // The same width and height that the badge test below expects as the sheet's minimum.
    view->resize(720, 560);
    // Replaced rows have to go and the new layout has to settle before anything is measured; rows
    // still waiting for deletion would also upset the count of 8.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    const auto rows = view->findChildren<QWidget*>(QStringLiteral("logRow"));
    ASSERT_EQ(rows.size(), 8);
    for (const QWidget* row : rows) {
        ASSERT_NE(row->layout(), nullptr);
        // Wrapped text needs more height the narrower it is, so the need is worked out for the
        // width the row really got.
        EXPECT_GE(row->height(), row->layout()->totalHeightForWidth(row->width())) << row->width();
    }
}

TEST_F(VornVersionAndLogsViewTest, FolderRevealsTheFileOrOpensTheFolder)
{
    const auto view = makeView();
    // Nothing has been logged yet, so there is no file to point at and the folder is opened
    // instead.
    view->folderButton()->click();
    ASSERT_EQ(revealer->folders.size(), 1U);
    // The first entry creates the log file, and from then on the same button reveals that file.
    logger->info("x", "app");
    view->folderButton()->click();
    ASSERT_EQ(revealer->files.size(), 1U);
    EXPECT_EQ(revealer->files[0], logger->currentLogFile());
}

TEST_F(VornVersionAndLogsViewTest, TurkishKeepsTheFixedLabels)
{
    // Only the label for everything is translated. The level names and "Build:" stay the same in
    // each language.
    const auto view = makeView(VornLanguage::tr);
    EXPECT_EQ(view->filterButton(VornLogLevel::debug)->text(), "Tümü");
    EXPECT_EQ(view->filterButton(VornLogLevel::info)->text(), "INFO+");
    EXPECT_EQ(view->filterButton(VornLogLevel::error)->text(), "ERROR");
    EXPECT_EQ(view->refreshButton()->toolTip(), "Logları yenile");
    EXPECT_TRUE(view->copyButton()->text().endsWith("Kopyala"));
    bool buildChip = false;
    // Searches every label by its text, since the test does not rely on an object name for this
    // one.
    for (const QLabel* label : view->findChildren<QLabel*>()) {
        buildChip = buildChip || label->text() == "Build:";
    }
    EXPECT_TRUE(buildChip);
}

TEST_F(VornVersionAndLogsViewTest, BadgeOpensANewPageEachTimeAndSharesTheRegisteredLogger)
{
    // No logger is passed, so the button takes the one registered under the app's name, the same
    // object that shared() returns.
    VornVersionBadgeButton badge("Badge Test App", {"1.2.0", "120"}, nullptr, VornProductPalette::deepEmerald,
                                 VornLanguage::en, false, true);
    EXPECT_EQ(badge.logger(), VornAppLogger::shared("Badge Test App"));
    EXPECT_EQ(badge.badge()->text(), "v1.2.0");
    EXPECT_EQ(badge.badgeButton()->toolTip(), "Version v1.2.0 (120) — Click to view Release History & Logs");
    ASSERT_NE(badge.feedbackButton(), nullptr);
    EXPECT_EQ(badge.feedbackButton()->buttonStyle(), VornFeedbackButtonStyle::compactIcon);

    badge.show();
    badge.badgeButton()->click();
    ASSERT_TRUE(badge.isPresented());
    EXPECT_GE(badge.presentedSheet()->minimumWidth(), 720);
    EXPECT_GE(badge.presentedSheet()->minimumHeight(), 560);
    badge.presentedPage()->copyButton()->click();
    EXPECT_TRUE(badge.presentedPage()->copiedToast());
    // Closing goes through the page's own button, which shows that the button wires the page's
    // close callback to its sheet.
    badge.presentedPage()->closeButton()->click();
    EXPECT_FALSE(badge.isPresented());

    badge.badgeButton()->click();
    ASSERT_TRUE(badge.isPresented());
    // The first page still showed its toast when it was closed, so its absence proves that this is
    // a new page and not the old one shown again.
    EXPECT_FALSE(badge.presentedPage()->copiedToast());
    EXPECT_TRUE(badge.presentedPage()->copyButton()->text().endsWith("Copy"));
    EXPECT_EQ(badge.presentedPage()->selectedMinLevel(), VornLogLevel::debug);
    badge.dismiss();

    // With a logger passed in, that one is used although another is registered under the same
    // name. The two flags are the reverse of the first badge's: the build number now appears in
    // the text, and there is no feedback button.
    VornVersionBadgeButton plain("Badge Test App", {"1.2.0", "120"}, logger, VornProductPalette::deepEmerald,
                                 VornLanguage::tr, true, false);
    EXPECT_EQ(plain.feedbackButton(), nullptr);
    EXPECT_EQ(plain.badge()->text(), "v1.2.0 (120)");
    EXPECT_EQ(plain.logger(), logger);
    EXPECT_EQ(plain.badgeButton()->toolTip(), "Sürüm v1.2.0 (120) — Sürüm Geçmişi ve Logları görmek için tıklayın");
}

} // namespace
