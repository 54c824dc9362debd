/*
 * Runs the logger in temporary folders with a fixed clock and version and with a sink and a
 * revealer that only record calls. A message is redacted and mirrored to the sink, then appended
 * to the current file as one JSON line, with rotation checked before the append. Reading parses
 * those lines back, newest first, and skips broken ones. Construction creates nothing on disk, so
 * tests can place files under the logger's path before its first write.
 */
#include "vornkit/logging/VornAppLogger.h"

#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ManualClock.h"
#include "VornTestEnvironment.h"

namespace fs = std::filesystem;

namespace {

struct RecordingSink final : VornLogSink {
    struct Line {
        VornLogLevel level;
        std::string category;
        std::string message;
    };
    std::mutex lock;
    std::vector<Line> lines;
    // The views are copied into strings, since they may refer to text that ends with the call. The
    // lock allows writes from several threads.
    void write(VornLogLevel level, std::string_view category, std::string_view message) override
    {
        const std::lock_guard guard(lock);
        lines.push_back({level, std::string(category), std::string(message)});
    }
};

// Records which of the two calls was made and with what path; nothing is opened.
struct RecordingRevealer final : VornLogRevealer {
    std::vector<std::pair<std::string, fs::path>> calls;
    void revealFile(const fs::path& file) override { calls.emplace_back("file", file); }
    void openFolder(const fs::path& folder) override { calls.emplace_back("folder", folder); }
};

VornAppVersion fixedVersion()
{
    return VornAppVersion {"1.2.0", "120"};
}

// A final newline adds no empty entry, so "a\nb\n" gives two lines and their number equals the
// number of log entries.
std::vector<std::string> fileLines(const fs::path& file)
{
    std::vector<std::string> lines;
    std::string text = VornTestFiles::readText(file);
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto end = text.find('\n', begin);
        // For a last line without a newline, end is npos and the length becomes huge; substr cuts
        // it at the end of the text.
        lines.push_back(text.substr(begin, end - begin));
        begin = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

} // namespace

class VornAppLoggerTest : public VornTempHomeTest {
protected:
    // Without a folder the logger picks the app's private one. The clock, sink and revealer belong
    // to the fixture, so loggers made in one test share them.
    std::unique_ptr<VornAppLogger> makeLogger(std::optional<fs::path> folder, std::uint64_t maxBytes = 1 << 20,
                                              int rotated = 5, const std::string& appName = "VornKelo")
    {
        return std::make_unique<VornAppLogger>(appName, std::move(folder), maxBytes, rotated, clock, fixedVersion,
                                               sink, revealer);
    }

    // These milliseconds are 2023-11-14T22:13:20.123Z, the timestamp the golden line expects.
    ManualClock clock {VornClock::TimePoint(std::chrono::milliseconds(1'700'000'000'123))};
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    std::shared_ptr<RecordingRevealer> revealer = std::make_shared<RecordingRevealer>();
};

TEST_F(VornAppLoggerTest, WritesTheGoldenLine)
{
    auto logger = makeLogger(std::nullopt);
    logger->warn("opened /tmp/a \"x\"\tüber\nnext", "vault");
    const auto lines = fileLines(logger->currentLogFile());
    ASSERT_EQ(lines.size(), 1u);
    // The identifier differs on each run, so its form is checked as an upper-case version 4 UUID,
    // and it is then replaced by a fixed word to let the rest be compared exactly.
    const std::regex idPattern(R"("id":"[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")");
    ASSERT_TRUE(std::regex_search(lines[0], idPattern)) << lines[0];
    const std::string withoutId = std::regex_replace(lines[0], idPattern, R"("id":"ID")");
    // The line is fixed byte by byte: keys in alphabetical order, slashes escaped and ü left as
    // UTF-8. The line break inside the message is written as an escape, which keeps each entry on
    // one physical line.
    EXPECT_EQ(withoutId, R"({"build":"120","category":"vault","id":"ID","level":"warn",)"
                         R"("message":"opened \/tmp\/a \"x\"\tüber\nnext","timestamp":"2023-11-14T22:13:20.123Z",)"
                         R"("version":"1.2.0"})");
    EXPECT_EQ(VornTestFiles::readText(logger->currentLogFile()).back(), '\n');

    const auto entries = logger->recentEntries(10, VornLogLevel::debug);
    ASSERT_EQ(entries.size(), 1u);
    // Reading undoes the escapes, so the message comes back as it was passed in.
    EXPECT_EQ(entries[0].message, "opened /tmp/a \"x\"\tüber\nnext");
    EXPECT_EQ(entries[0].timestamp, "2023-11-14T22:13:20.123Z");
}

TEST_F(VornAppLoggerTest, LivesInTheAppsPrivateFolder)
{
    auto logger = makeLogger(std::nullopt, 1 << 20, 5, "My App");
    // The folder keeps the app name as given, while the file name and the subsystem use a
    // lower-case form with a hyphen: "My App" becomes my-app.
    EXPECT_EQ(logger->logDirectory(), dataHome() / "ZarquelOn" / "My App" / "logs");
    EXPECT_EQ(logger->currentLogFile(), logger->logDirectory() / "my-app.log");
    EXPECT_EQ(logger->subsystem(), "com.zarquelon.my-app");
    EXPECT_FALSE(fs::exists(logger->logDirectory())); // construction touches nothing

    logger->info("hello", "lifecycle");
    EXPECT_EQ(VornTestFiles::modeOf(logger->logDirectory()), 0700u);
    EXPECT_EQ(VornTestFiles::modeOf(logger->currentLogFile()), 0600u);

    // A file or folder left too open by something else is tightened on the next write.
    fs::permissions(logger->currentLogFile(), fs::perms(0644));
    fs::permissions(logger->logDirectory(), fs::perms(0755));
    logger->info("again", "lifecycle");
    EXPECT_EQ(VornTestFiles::modeOf(logger->logDirectory()), 0700u);
    EXPECT_EQ(VornTestFiles::modeOf(logger->currentLogFile()), 0600u);
}

TEST_F(VornAppLoggerTest, AFolderTheCallerGivesKeepsItsMode)
{
    // An existing folder is the caller's: its mode stays. A missing one is made private.
    const fs::path shared = dataHome() / "shared-logs";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms(0755));
    makeLogger(shared)->info("hello", "lifecycle");
    EXPECT_EQ(VornTestFiles::modeOf(shared), 0755u);
    // The log file is private even though the folder around it stays open to others.
    EXPECT_EQ(VornTestFiles::modeOf(shared / "vornkelo.log"), 0600u);
    // Revealing can also prepare the folder, so it has to respect the caller's mode just as
    // writing does.
    makeLogger(shared)->revealInFileManager();
    EXPECT_EQ(VornTestFiles::modeOf(shared), 0755u);

    const fs::path fresh = dataHome() / "new-logs";
    makeLogger(fresh)->info("hello", "lifecycle");
    EXPECT_EQ(VornTestFiles::modeOf(fresh), 0700u);
}

TEST_F(VornAppLoggerTest, ClampsSizesToTheirFloors)
{
    struct Case {
        std::uint64_t bytes;
        int files;
        std::uint64_t storedBytes;
        int storedFiles;
    };
    // The values are floors and not steps: 100 bytes rise to 4096 and 0 files to 1, but 4097 and 2
    // are kept as they are.
    for (const Case c : {Case {100, 0, 4096, 1}, Case {4096, 1, 4096, 1}, Case {4097, 2, 4097, 2}}) {
        SCOPED_TRACE(c.bytes);
        auto logger = makeLogger(root() / "logs", c.bytes, c.files);
        EXPECT_EQ(logger->maxFileBytes(), c.storedBytes);
        EXPECT_EQ(logger->maxRotatedFiles(), c.storedFiles);
    }
}

TEST_F(VornAppLoggerTest, RotatesAtTheFloorSizeBeforeAppending)
{
    const fs::path folder = makeFolder("logs");
    auto logger = makeLogger(folder, 100, 0); // 4096 bytes, one older file
    const fs::path older = folder / "vornkelo.log.1";

    // One byte under the limit. The size is tested before the append and without counting the new
    // line, so the entry still goes into this file and takes it past 4096 bytes.
    VornTestFiles::writeText(logger->currentLogFile(), std::string(4095, 'a'));
    logger->info("appended", "test");
    EXPECT_FALSE(fs::exists(older));
    const std::string appended = VornTestFiles::readText(logger->currentLogFile());
    // The first 4096 characters are the old content and the opening brace of the new entry, so
    // nothing was inserted between them.
    EXPECT_EQ(appended.substr(0, 4096), std::string(4095, 'a') + "{");
    EXPECT_NE(appended.find("\"message\":\"appended\""), std::string::npos);

    // A file of exactly 4096 bytes counts as full and is rotated.
    VornTestFiles::writeText(logger->currentLogFile(), std::string(4096, 'b'));
    VornTestFiles::writeText(older, "previous");
    logger->info("rotated", "test");
    // With one older file allowed, the full file takes its place and "previous" is lost.
    EXPECT_EQ(VornTestFiles::readText(older), std::string(4096, 'b'));
    ASSERT_EQ(fileLines(logger->currentLogFile()).size(), 1u);
    EXPECT_EQ(logger->recentEntries(5, VornLogLevel::debug).front().message, "rotated");
    EXPECT_FALSE(fs::exists(folder / "vornkelo.log.2"));
}

TEST_F(VornAppLoggerTest, RotationShiftsOlderFilesWithoutFillingGaps)
{
    const fs::path folder = makeFolder("logs");
    auto logger = makeLogger(folder, 4096, 5);
    const auto older = [&](int k) { return folder / ("vornkelo.log." + std::to_string(k)); };
    VornTestFiles::writeText(logger->currentLogFile(), std::string(5000, 'c'));
    VornTestFiles::writeText(older(1), "one");
    VornTestFiles::writeText(older(3), "three");
    VornTestFiles::writeText(older(5), "five");
    // The 5000 bytes are over the limit, so this write shifts each file up by one: 3 becomes 4, 1
    // becomes 2 and the current file becomes 1. Number 2 was absent, so that gap moves up to 3
    // instead of being closed.
    logger->info("new", "test");
    EXPECT_EQ(VornTestFiles::readText(older(1)), std::string(5000, 'c'));
    EXPECT_EQ(VornTestFiles::readText(older(2)), "one");
    EXPECT_FALSE(fs::exists(older(3)));
    EXPECT_EQ(VornTestFiles::readText(older(4)), "three");
    EXPECT_FALSE(fs::exists(older(5))); // the oldest was dropped, not kept as 6
    EXPECT_FALSE(fs::exists(older(6)));
}

TEST_F(VornAppLoggerTest, MirrorsRedactedMessageWithCategoryAsGiven)
{
    auto logger = makeLogger(root() / "logs");
    // The same kind of text stands in both arguments to show that only the message is redacted;
    // the category reaches the sink and the file unchanged.
    logger->log(VornLogLevel::error, "token=abc", "call failed with token=abcdef123");
    ASSERT_EQ(sink->lines.size(), 1u);
    EXPECT_EQ(sink->lines[0].level, VornLogLevel::error);
    EXPECT_EQ(sink->lines[0].category, "token=abc");
    EXPECT_EQ(sink->lines[0].message, "call failed with token=[REDACTED]");
    const auto entries = logger->recentEntries(1, VornLogLevel::debug);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].category, "token=abc");
    EXPECT_EQ(entries[0].message, "call failed with token=[REDACTED]");
    // Searches the raw file as well, since a value left outside the parsed fields would not show
    // in the entries.
    EXPECT_EQ(VornTestFiles::readText(logger->currentLogFile()).find("abcdef123"), std::string::npos);
}

TEST_F(VornAppLoggerTest, ReadsNewestFirstByLevelSkippingBrokenLines)
{
    const fs::path folder = makeFolder("logs");
    auto logger = makeLogger(folder);
    fs::copy_file(VornTestFiles::dataPath("logging/mixed-levels.log"), logger->currentLogFile());

    // The limit counts entries that pass the level filter, so three come back although other lines
    // lie between them.
    const auto warnings = logger->recentEntries(3, VornLogLevel::warn);
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0].message, "fifth / with\nbreak");
    EXPECT_EQ(warnings[1].message, "third");
    EXPECT_EQ(warnings[2].message, "second");

    // Only five entries come back for a limit of 100: broken lines are left out and do not end the
    // reading.
    const auto all = logger->recentEntries(100, VornLogLevel::debug);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all.back().message, "first");

    // Limits below one are treated as one, so 0 and -4 each return the newest entry at or above
    // the level.
    const auto newest = logger->recentEntries(0, VornLogLevel::debug);
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(newest[0].message, "fifth / with\nbreak");
    EXPECT_EQ(logger->recentEntries(-4, VornLogLevel::error).at(0).message, "third");
}

TEST_F(VornAppLoggerTest, ExportsPlainTextOldestFirst)
{
    const fs::path folder = makeFolder("logs");
    auto logger = makeLogger(folder);
    // With no file yet the export is empty text and not an error.
    EXPECT_EQ(logger->exportPlainText(10, VornLogLevel::debug), "");
    fs::copy_file(VornTestFiles::dataPath("logging/mixed-levels.log"), logger->currentLogFile());
    // The limit picks the newest two entries at info or above, and these are then printed oldest
    // first. The version comes from each entry, v0.1.0#7 here, and not from this logger's 1.2.0.
    // The line break in the message is written out as it is, and no newline follows the last
    // entry.
    EXPECT_EQ(logger->exportPlainText(2, VornLogLevel::info),
              "[2026-01-02T03:04:05.003Z] [ERROR] [v0.1.0#7] [vault] third\n"
              "[2026-01-02T03:04:05.007Z] [WARN] [v0.1.0#7] [suite] fifth / with\nbreak");
}

TEST_F(VornAppLoggerTest, ClearDeletesOnlyTheFilesItOwns)
{
    const fs::path folder = makeFolder("logs");
    // With two older files allowed, the logger owns the current file and numbers 1 and 2. Number 3
    // is beyond its range and has to survive.
    auto logger = makeLogger(folder, 4096, 2);
    logger->info("x", "test");
    VornTestFiles::writeText(folder / "vornkelo.log.1", "1");
    VornTestFiles::writeText(folder / "vornkelo.log.2", "2");
    VornTestFiles::writeText(folder / "vornkelo.log.3", "left by a larger setting");
    logger->clear();
    EXPECT_FALSE(fs::exists(logger->currentLogFile()));
    EXPECT_FALSE(fs::exists(folder / "vornkelo.log.1"));
    EXPECT_FALSE(fs::exists(folder / "vornkelo.log.2"));
    EXPECT_TRUE(fs::exists(folder / "vornkelo.log.3"));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(logger->recentEntries(5, VornLogLevel::debug).empty());
    // Clearing does not close the logger: the next write creates the file again.
    logger->info("after", "test");
    EXPECT_EQ(logger->recentEntries(5, VornLogLevel::debug).size(), 1u);
}

TEST_F(VornAppLoggerTest, RevealsTheFileOrElseTheFolder)
{
    auto logger = makeLogger(std::nullopt);
    // Nothing has been written, so there is no file to show. The folder is created first and then
    // opened, which keeps the file manager from being sent to a path that does not exist.
    logger->revealInFileManager();
    ASSERT_EQ(revealer->calls.size(), 1u);
    EXPECT_EQ(revealer->calls[0], std::make_pair(std::string("folder"), logger->logDirectory()));
    EXPECT_TRUE(fs::is_directory(logger->logDirectory()));

    logger->info("x", "test");
    logger->revealInFileManager();
    ASSERT_EQ(revealer->calls.size(), 2u);
    EXPECT_EQ(revealer->calls[1], std::make_pair(std::string("file"), logger->currentLogFile()));
}

TEST_F(VornAppLoggerTest, WriteFailureGoesToStandardErrorOnly)
{
    // A plain file in place of the parent folder makes creating "logs" fail for every user,
    // whereas removing permissions would not stop root.
    const fs::path blocker = root() / "plain-file";
    VornTestFiles::writeText(blocker, "not a folder");
    auto logger = makeLogger(blocker / "logs", 4096, 1, "Broken App");
    testing::internal::CaptureStderr();
    logger->error("lost password=hunter2", "test");
    const std::string stderrText = testing::internal::GetCapturedStderr();
    // Finding the prefix at position 0 means the text starts with it. What follows is the system's
    // own wording, so it is not compared.
    EXPECT_EQ(stderrText.rfind("[VornAppLogger:Broken App] write failed: ", 0), 0u) << stderrText;
    // The failure report must not repeat the message, since it would carry the password to
    // standard error.
    EXPECT_EQ(stderrText.find("hunter2"), std::string::npos);
    EXPECT_EQ(sink->lines.size(), 1u); // the mirror had already been sent
}

TEST_F(VornAppLoggerTest, ConcurrentWritersKeepWholeLines)
{
    const fs::path folder = makeFolder("logs");
    constexpr int perWriter = 150;
    // Two other processes with loggers of their own (their locks do not see each other) and two threads here.
    std::vector<pid_t> children;
    // The children are forked before this test starts its threads, because fork copies only the
    // calling thread and a lock held by another one would stay locked in the child.
    for (int p = 0; p < 2; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must never return into the test framework. It leaves through _exit, which
        // skips the fixture's teardown and so keeps it from removing the folder the others still
        // write to.
        if (child == 0) {
            // The limit is 16 MiB, far more than 600 short lines need, so no rotation moves
            // entries out of the file counted below.
            VornAppLogger own("VornKelo", folder, 1 << 24, 5, clock, fixedVersion, std::make_shared<RecordingSink>(),
                              revealer);
            for (int i = 0; i < perWriter; ++i) {
                own.info("process " + std::to_string(p) + " line " + std::to_string(i) + std::string(200, '.'), "t");
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    auto logger = makeLogger(folder, 1 << 24, 5);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < perWriter; ++i) {
                logger->info("thread " + std::to_string(t) + " line " + std::to_string(i), "t");
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const pid_t child : children) {
        // The children have to be finished before the file is counted, and an exit code other than
        // 0 shows that one of them failed.
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto lines = fileLines(logger->currentLogFile());
    // Four writers with 150 lines each give 600. The raw count shows that no line was lost or
    // split, and the parsed count below that none was mixed with another, since broken lines are
    // skipped.
    EXPECT_EQ(lines.size(), 4u * perWriter);
    EXPECT_EQ(logger->recentEntries(10000, VornLogLevel::debug).size(), 4u * perWriter);
}

TEST_F(VornAppLoggerTest, SharedLoggerIsOnePerAppNameWithItsFirstProvider)
{
    int calls = 0;
    auto first = VornAppLogger::shared("Registry Test App", [&] {
        ++calls;
        return fixedVersion();
    });
    auto second = VornAppLogger::shared("Registry Test App", [] { return VornAppVersion {"9.9.9", "9"}; });
    // Loggers are looked up by the exact name, so a difference in letter case alone gives another
    // logger.
    auto other = VornAppLogger::shared("registry test app");
    EXPECT_EQ(first.get(), second.get());
    EXPECT_NE(first.get(), other.get());
    // A shared logger gets the default limits of 2 MiB and five older files, as the call offers no
    // way to pass others here.
    EXPECT_EQ(first->maxFileBytes(), 2u * 1024 * 1024);
    EXPECT_EQ(first->maxRotatedFiles(), 5);
    EXPECT_EQ(first->currentLogFile().filename(), "registry-test-app.log");
}
