/*
 * Exercises the two routes by which a suite command reaches its target: running the target's
 * command line tool, or leaving an envelope in its slot on the command bus. The first tests feed
 * text straight to the functions that build arguments and read output. The next group writes small
 * shell scripts into a temporary home and runs them as real processes. The sender tests extend
 * that fixture with a fake runtime and tell the route taken from the slot, the announcements and
 * the runtime's records. The language is a process-wide setting, so tests that compare translated
 * text set it first.
 */
#include "vornkit/suite/VornSuiteCLIBridge.h"

#include <sys/stat.h>

#include <chrono>
#include <set>
#include <gtest/gtest.h>

#include "ManualClock.h"
#include "ScopedEnvironmentVariable.h"
#include "VornTestEnvironment.h"
#include "vornkit/language/VornLanguage.h"
#include "vornkit/suite/VornSuiteAppRuntime.h"
#include "vornkit/suite/VornSuiteCommandSender.h"
#include "vornkit/suite/VornSuiteLocalNotifier.h"

namespace {

using namespace std::chrono_literals;
using K = VornSuiteCommandKind;
using Args = std::vector<std::string>;

// Source and target are VornKelo whatever the kind is. The tests can therefore show that the
// bridge picks the tool from the kind and not from the envelope's target.
VornSuiteCommandEnvelope envelope(K kind, std::optional<std::string> payload = std::nullopt,
                                  std::optional<std::string> name = std::nullopt,
                                  std::optional<std::int32_t> pid = std::nullopt)
{
    return {VornUUID::random(), std::chrono::system_clock::now(), VornSuiteApp::vornKelo, VornSuiteApp::vornKelo, kind,
            pid, std::move(name), std::move(payload)};
}

// The mode is set after the text is written, and the default makes the script executable. Passing
// 0644 gives a file that exists but cannot be run.
void writeTool(const std::filesystem::path& path, const std::string& script, unsigned mode = 0755)
{
    std::filesystem::create_directories(path.parent_path());
    VornTestFiles::writeText(path, "#!/bin/sh\n" + script + "\n");
    ::chmod(path.c_str(), mode);
}

TEST(VornSuiteCLIBridgeTest, InvocationsFollowTheKindsShapes)
{
    struct Case {
        VornSuiteCommandEnvelope envelope;
        std::optional<Args> arguments;
    };
    // A missing argument list means the bridge must offer no call. Terminate prefers the name:
    // "Stuck" with pid 1 gives "terminate Stuck", and a pid such as 99 is used when there is no
    // name. A blank payload counts as absent, so mute falls back to "toggle" while adding a task,
    // which needs text, gives no call. Other text is trimmed, so "  Write report \n" arrives as
    // "Write report".
    const Case cases[] = {
        {envelope(K::reapKillProcess, std::nullopt, "Stuck", 4242), Args {"kill", "4242", "--name", "Stuck"}},
        {envelope(K::reapKillProcess, std::nullopt, std::nullopt, 1), std::nullopt},
        {envelope(K::reapTerminateProcess, "p", "Stuck", 1), Args {"terminate", "Stuck", "--json"}},
        {envelope(K::reapTerminateProcess, std::nullopt, std::nullopt, 99), Args {"terminate", "99", "--json"}},
        {envelope(K::reapTerminateProcess), std::nullopt},
        {envelope(K::heapOptimize), Args {"optimize", "--mode", "balanced", "--json"}},
        {envelope(K::faderToggleMute, "   "), Args {"mute", "toggle", "--json"}},
        {envelope(K::agendaAddTask, "   "), std::nullopt},
        {envelope(K::agendaAddTask, "  Write report \n"), Args {"add", "Write report", "--json"}},
        {envelope(K::sweepClean), Args {"clean", "all"}},
        {envelope(K::queryRunSQL, "a.db :: select 1"), Args {"query", "a.db", "select 1", "--json"}},
        {envelope(K::keloCopyTOTP, "github"), std::nullopt},
        {envelope(K::keloLockVault), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VornSuiteCommandKinds::rawValue(c.envelope.kind));
        const auto call = VornSuiteCLIBridge::invocation(c.envelope);
        // Stopping here on a mismatch keeps the code below from reading an expected list that is
        // not there.
        ASSERT_EQ(call.has_value(), c.arguments.has_value());
        if (call) {
            EXPECT_EQ(call->arguments, *c.arguments);
            // The envelopes name VornKelo as target, so this holds only if the target was derived
            // from the kind.
            EXPECT_EQ(call->targetApp, VornSuiteCommandKinds::owningApp(c.envelope.kind));
        }
    }
}

TEST(VornSuiteCLIBridgeTest, OutsideTextThatLooksLikeAnOptionNeverReachesTheTool)
{
    EXPECT_FALSE(VornSuiteCLIBridge::invocation(envelope(K::agendaAddTask, "--exec=rm")));
    EXPECT_FALSE(VornSuiteCLIBridge::invocation(envelope(K::sweepClean, "-rf")));
    // The pid is valid, so the name alone causes the refusal.
    EXPECT_FALSE(VornSuiteCLIBridge::invocation(envelope(K::reapKillProcess, std::nullopt, "--all", 4242)));
    // Both halves of the payload are checked: here the path begins with a dash, in the next line
    // the SQL does. An SQL text that opens with a comment is refused for that reason too.
    EXPECT_FALSE(VornSuiteCLIBridge::invocation(envelope(K::queryRunSQL, "--output=/etc/x :: select 1")));
    EXPECT_FALSE(VornSuiteCLIBridge::invocation(envelope(K::queryRunSQL, "a.db :: -- comment")));
}

TEST(VornSuiteCLIBridgeTest, ToggleWords)
{
    // Words are trimmed and compared without regard to case, so " ON " becomes "on". An unknown
    // word or no payload becomes "toggle".
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"Enabled", "on"}, {"FALSE", "off"}, {"0", "off"}, {"maybe", "toggle"}, {std::nullopt, "toggle"}, {" ON ", "on"}};
    for (const auto& [payload, word] : cases) {
        EXPECT_EQ(VornSuiteCLIBridge::normalizeToggleAction(payload), word) << payload.value_or("(none)");
    }
}

TEST(VornSuiteCLIBridgeTest, PathAndSQL)
{
    using Pair = std::optional<std::pair<std::string, std::string>>;
    const auto parse = VornSuiteCLIBridge::parsePathAndSQL;
    // The first argument is the payload, the second the target name. A JSON payload may carry the
    // path as "file" and the SQL as "query", and the SQL is trimmed.
    EXPECT_EQ(parse(R"({"file":"/tmp/a.db","query":"  select 1  "})", std::nullopt), Pair({"/tmp/a.db", "select 1"}));
    EXPECT_EQ(parse("a.db :: select 1", std::nullopt), Pair({"a.db", "select 1"}));
    // Without a separator the whole payload is the SQL and the name supplies the path.
    EXPECT_EQ(parse("select 1", "a.db"), Pair({"a.db", "select 1"}));
    // A leading brace does not commit the parser to JSON: text that fails to parse is split at the
    // separator like any other.
    EXPECT_EQ(parse("{not json :: select 2", std::nullopt), Pair({"{not json", "select 2"}));
    // An empty path in valid JSON gives no pair, even though the SQL is present.
    EXPECT_EQ(parse(R"({"path":"","sql":"x"})", std::nullopt), Pair());
    EXPECT_EQ(parse("select 1", std::nullopt), Pair());
    EXPECT_EQ(parse(std::nullopt, "a.db"), Pair());
}

TEST(VornSuiteCLIBridgeTest, Summaries)
{
    // The arguments are standard output, standard error, the tool's label and the exit code. JSON
    // output is tried first, then the first line with visible text from output or errors, and last
    // a sentence built from the label and exit code.
    const auto summary = VornSuiteCLIBridge::extractSummary;
    // An empty "summary" is passed over in favour of "message".
    EXPECT_EQ(summary(R"({"summary":"","message":"Freed 2 GB"})", "", "heap", 0), "Freed 2 GB");
    EXPECT_EQ(summary("[1,2,3]", "", "heap", 0), "heap: 3 item(s)");
    EXPECT_EQ(summary("", "\n   \nfatal: bad\n", "heap", 2), "fatal: bad");
    EXPECT_EQ(summary("", "", "heap", 0), "heap completed.");
    EXPECT_EQ(summary("", "", "heap", 4), "heap exited with code 4.");
    // The three bytes are U+2028, the Unicode line separator, which ends a line here just as a
    // newline does.
    EXPECT_EQ(summary("first\xE2\x80\xA8second", "", "heap", 0), "first");
    // Lines of blanks are skipped, and standard error is not consulted because standard output has
    // a usable line.
    EXPECT_EQ(summary("\r\n \t\r\n  done  \r\n", "ignored", "heap", 0), "done");
    // A summary that is not a string is not converted, so the raw output line stands in for it.
    EXPECT_EQ(summary(R"({"summary":3})", "", "heap", 0), R"({"summary":3})");
}

// The tools directory lies inside the temporary root and does not exist until a test writes a
// script there, so a test controls which tools can be found in it.
class VornSuiteCLIRunTest : public VornTempHomeTest {
protected:
    std::filesystem::path tools() const { return root() / "tools"; }
};

TEST_F(VornSuiteCLIRunTest, FindsToolsInOrderAndSkipsFilesThatAreNotExecutable)
{
    const auto x = root() / "x";
    const auto y = root() / "y";
    writeTool(x / "vornheap", "exit 0", 0644);
    writeTool(y / "vornheap-cli", "exit 0");
    writeTool(y / "vornheap", "exit 0");
    const std::vector<std::filesystem::path> extra {x, y};
    // In x the only candidate is not executable, so the search goes on to y. There both names
    // exist and the one ending in "-cli" wins.
    EXPECT_EQ(VornSuiteCLIBridge::cliExecutable(VornSuiteApp::vornHeap, extra), y / "vornheap-cli");

    writeTool(home() / ".local" / "bin" / "vornheap", "exit 0");
    // Only x is passed this time and it holds nothing that can run, so the search moves on to the
    // user's own bin directory.
    EXPECT_EQ(VornSuiteCLIBridge::cliExecutable(VornSuiteApp::vornHeap, std::vector<std::filesystem::path> {x}),
              home() / ".local" / "bin" / "vornheap");

    // Else the search path: the tool placed on PATH is found by its name.
    writeTool(tools() / "vornsweep-cli", "exit 0");
    ScopedEnvironmentVariable path("PATH", (tools().string() + ":/usr/bin:/bin").c_str());
    EXPECT_EQ(VornSuiteCLIBridge::cliExecutable(VornSuiteApp::vornSweep, {}), tools() / "vornsweep-cli");
    // No tool for this application was written anywhere, so the search runs through all its places
    // and comes back empty.
    EXPECT_FALSE(VornSuiteCLIBridge::cliExecutable(VornSuiteApp::vornAtlas, {}));
}

TEST_F(VornSuiteCLIRunTest, RunsTheSiblingsToolFoundOnTheSearchPathWithItsArguments)
{
    // The script writes each argument followed by a bar, which makes the boundaries visible:
    // "Write report" has to arrive as one argument, not two. It finds its own directory through
    // $0, so the file lands beside the script whatever the working directory is.
    writeTool(tools() / "vornagenda-cli", R"(printf '%s|' "$@" > "$(dirname "$0")/args"; echo '{"summary":"Task added"}')");
    // The system directories stay on the path because the script calls dirname.
    ScopedEnvironmentVariable path("PATH", (tools().string() + ":/usr/bin:/bin").c_str());
    const auto result = VornSuiteCLIBridge::runCLI(envelope(K::agendaAddTask, "Write report"), {}, 10);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->succeeded);
    EXPECT_EQ(result->exitCode, 0);
    // The transport carries the name of the binary that was found, so a result shows which of the
    // two possible names was used.
    EXPECT_EQ(result->transport, VornSuiteCommandTransport::cli("vornagenda-cli"));
    EXPECT_EQ(result->summary, "Task added");
    EXPECT_EQ(VornTestFiles::readText(tools() / "args"), "add|Write report|--json|");
}

TEST_F(VornSuiteCLIRunTest, ANonZeroExitIsAResultWithTheToolsOwnWords)
{
    writeTool(tools() / "vornheap-cli", "echo 'partial' ; echo 'fatal: no pools' >&2; exit 3");
    // The directory is handed over directly, so this test does not need to change PATH.
    const auto result = VornSuiteCLIBridge::runRawCLI(VornSuiteApp::vornHeap, {"pools"}, std::vector<std::filesystem::path> {tools()}, 10);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.stdoutText, "partial");
    EXPECT_EQ(result.stderrText, "fatal: no pools");
    // Standard output has a line as well, but after a failure the tool's error text makes the
    // better summary and is taken first.
    EXPECT_EQ(result.summary, "fatal: no pools");
}

TEST_F(VornSuiteCLIRunTest, AMissingToolGivesExitCode127)
{
    VornLanguages::setCurrent(VornLanguage::en);
    const auto result = VornSuiteCLIBridge::runRawCLI(VornSuiteApp::vornAtlas, {}, std::vector<std::filesystem::path> {tools()}, 10);
    // 127 is the code a shell gives for a command it cannot find, so callers can treat both cases
    // alike.
    EXPECT_EQ(result.exitCode, 127);
    EXPECT_EQ(result.stderrText, "VornAtlas CLI binary not found.");
    EXPECT_EQ(result.summary, "VornAtlas CLI is not installed.");
    EXPECT_EQ(result.transport, VornSuiteCommandTransport::unavailable());
}

TEST_F(VornSuiteCLIRunTest, TheWatchdogStopsAHangingToolAfterAtLeastOneSecond)
{
    // With exec, sleep takes the place of the shell, so the process the watchdog stops is the one
    // that hangs and no child is left behind.
    writeTool(tools() / "vornheap-cli", "exec sleep 30");
    const auto start = std::chrono::steady_clock::now();
    // The limit of 0.2 s is below the shortest one the bridge applies, so it is raised to one
    // second.
    const auto result = VornSuiteCLIBridge::runRawCLI(VornSuiteApp::vornHeap, {}, std::vector<std::filesystem::path> {tools()}, 0.2);
    const auto took = std::chrono::steady_clock::now() - start;
    // No exit code of the tool's own exists when it is stopped, and -1 marks that.
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_FALSE(result.succeeded);
    EXPECT_FALSE(result.stderrText.empty());
    // The lower bound leaves 50 ms for timer inaccuracy. The upper one lies far below the 30 s
    // sleep, so passing it means the tool was stopped and did not end by itself.
    EXPECT_GE(took, 950ms);
    EXPECT_LT(took, 10s);
}

TEST_F(VornSuiteCLIRunTest, AToolThatLeavesABackgroundProcessHoldingItsOutputStillFinishes)
{
    // The background process keeps the output pipes open for 8 s, longer than the 3 s the tool may take.
    writeTool(tools() / "vornheap-cli", "(sleep 8 &); printf 'partial '; echo done; echo note >&2");
    // The tool itself exits at once. Waiting for the end of its output would take 8 s and run into
    // the limit, so the result must follow the tool's exit and still contain what it had written
    // by then.
    const auto result = VornSuiteCLIBridge::runRawCLI(VornSuiteApp::vornHeap, {}, std::vector<std::filesystem::path> {tools()}, 3);
    EXPECT_TRUE(result.succeeded) << result.stderrText;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.stdoutText, "partial done");
    EXPECT_EQ(result.stderrText, "note");
}

TEST_F(VornSuiteCLIRunTest, AToolThatFloodsItsOutputIsStopped)
{
    // The command yes never stops writing, so the run cannot end by the tool's own choice.
    writeTool(tools() / "vornheap-cli", "exec yes floods");
    const auto result = VornSuiteCLIBridge::runRawCLI(VornSuiteApp::vornHeap, {}, std::vector<std::filesystem::path> {tools()}, 30);
    EXPECT_EQ(result.exitCode, -1);
    // What the tool wrote before it was stopped is dropped, not returned as a partial result.
    EXPECT_TRUE(result.stdoutText.empty());
}

// A machine where the test decides which siblings run and are installed.
class FakeRuntime final : public VornSuiteAppRuntime {
public:
    // The two sets are the test's input: they answer the queries below, and a test may change them
    // between two commands.
    std::set<VornSuiteApp> running;
    std::set<VornSuiteApp> installed;
    // The two lists record the calls in order, so a test can see both that a call was made and
    // that it was not.
    std::vector<VornSuiteApp> activated;
    std::vector<std::pair<VornSuiteApp, bool>> opened;

    std::optional<std::filesystem::path> installedEntry(VornSuiteApp app) const override
    {
        // The path is a placeholder. The tests care whether an entry is there, not where it lies.
        return installed.contains(app) ? std::optional<std::filesystem::path>("/entry.desktop") : std::nullopt;
    }
    bool isRunning(VornSuiteApp app) const override { return running.contains(app); }
    bool activate(VornSuiteApp app) override
    {
        activated.push_back(app);
        return true;
    }
    // The path is ignored and success is reported without starting a process. The flag is kept,
    // since it says whether the opened application should come to the front.
    bool open(VornSuiteApp app, const std::filesystem::path&, bool activates) override
    {
        opened.emplace_back(app, activates);
        return true;
    }
};

// Adds the bus, a notifier within the process, the fake runtime and a manual clock to the
// temporary home. Nothing runs and nothing is installed until a test says so.
class VornSuiteCommandSenderTest : public VornSuiteCLIRunTest {
protected:
    static VornSuiteCommandSender::Request req(K kind, VornSuiteApp from, VornSuiteApp to,
                                               std::optional<std::int32_t> pid = std::nullopt,
                                               std::optional<std::string> payload = std::nullopt,
                                               bool launchIfNeeded = false, bool bringToFront = false)
    {
        VornSuiteCommandSender::Request request;
        request.kind = kind;
        request.from = from;
        request.to = to;
        request.targetPID = pid;
        request.payload = std::move(payload);
        request.launchIfNeeded = launchIfNeeded;
        request.bringToFront = bringToFront;
        return request;
    }
    void SetUp() override
    {
        // The base class has to go first, because the bus directory below lies under its temporary
        // root.
        VornSuiteCLIRunTest::SetUp();
        VornLanguages::setCurrent(VornLanguage::en);
        bus = std::make_unique<VornSuiteCommandBus>(root() / "shared");
        // Announcements are collected as raw application names, which lets a test tell a command
        // that was signalled from one that was merely stored.
        signals = notifier.observe(VornSuiteSignals::command, [this](const std::string& app) { announced.push_back(app); });
        sender = std::make_unique<VornSuiteCommandSender>(*bus, notifier, runtime, clock);
    }
    bool slotExists(VornSuiteApp app) const { return std::filesystem::exists(bus->slotPath(app)); }

    ManualClock clock;
    VornSuiteLocalNotifier notifier;
    FakeRuntime runtime;
    std::unique_ptr<VornSuiteCommandBus> bus;
    // Declared after the objects it is given, so it is destroyed before them.
    std::unique_ptr<VornSuiteCommandSender> sender;
    VornSuiteNotifier::Token signals {};
    std::vector<std::string> announced;
};

TEST_F(VornSuiteCommandSenderTest, TargetPIDsBelowTwoAreRefusedBeforeAnythingIsWritten)
{
    // With the target running, a command would normally be delivered, so the pid is the sole
    // ground for the refusals.
    runtime.running.insert(VornSuiteApp::vornKelo);
    for (std::int32_t pid : {1, 0, -5}) {
        const auto result = sender->execute(req(K::keloLockVault, VornSuiteApp::vornReap, VornSuiteApp::vornKelo, pid));
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.stderrText, "Invalid target PID.");
        EXPECT_FALSE(sender->send(req(K::keloLockVault, VornSuiteApp::vornReap, VornSuiteApp::vornKelo, pid)));
    }
    // This has to come before the accepted command below, which may write the slot.
    EXPECT_FALSE(slotExists(VornSuiteApp::vornKelo));
    // 2 is the smallest pid that is let through.
    EXPECT_TRUE(sender->execute(req(K::keloLockVault, VornSuiteApp::vornReap, VornSuiteApp::vornKelo, 2)).succeeded);
}

TEST_F(VornSuiteCommandSenderTest, WindowKindsGoToARunningTargetAndActivateItOnlyWhenAsked)
{
    runtime.running.insert(VornSuiteApp::vornKelo);
    auto result = sender->execute(req(K::keloQuickSearch, VornSuiteApp::vornReap, VornSuiteApp::vornKelo, std::nullopt, "git"));
    EXPECT_EQ(result, (VornSuiteCommandResult {true, 0, "", "", VornSuiteCommandTransport::liveDaemonSilentIPC(),
                                               "Dispatched keloQuickSearch to VornKelo."}));
    // Delivery to a running target takes two steps that are checked separately: the envelope in
    // the slot and the announcement that tells the target to look there.
    EXPECT_TRUE(slotExists(VornSuiteApp::vornKelo));
    EXPECT_EQ(announced, Args {"VornKelo"});
    EXPECT_TRUE(runtime.activated.empty());

    result = sender->execute(req(K::keloQuickSearch, VornSuiteApp::vornReap, VornSuiteApp::vornKelo, std::nullopt, std::nullopt, false, true));
    EXPECT_EQ(runtime.activated, std::vector<VornSuiteApp> {VornSuiteApp::vornKelo});

    runtime.running.insert(VornSuiteApp::vornTune);
    (void)sender->execute(req(K::tuneShowMiniPlayer, VornSuiteApp::vornKelo, VornSuiteApp::vornTune, std::nullopt, std::nullopt, false, true));
    // The mini player was also asked to come to the front, yet the count stays at the 1 from the
    // quick search: this kind does not activate its target.
    EXPECT_EQ(runtime.activated.size(), 1u);
}

TEST_F(VornSuiteCommandSenderTest, WindowKindsLaunchAnInstalledTargetOnlyWhenAllowed)
{
    runtime.installed.insert(VornSuiteApp::vornQuery);
    // The target is installed but not running, and the request does not allow a launch. The
    // command then fails without leaving an envelope that a later start could pick up.
    auto result = sender->execute(req(K::queryOpenConnection, VornSuiteApp::vornKelo, VornSuiteApp::vornQuery));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.transport, VornSuiteCommandTransport::unavailable());
    EXPECT_EQ(result.stderrText, "VornQuery is not installed or unavailable.");
    EXPECT_FALSE(slotExists(VornSuiteApp::vornQuery));

    result = sender->execute(req(K::queryOpenConnection, VornSuiteApp::vornKelo, VornSuiteApp::vornQuery, std::nullopt, std::nullopt, true, true));
    EXPECT_EQ(result.transport, VornSuiteCommandTransport::guiLaunch());
    EXPECT_TRUE(slotExists(VornSuiteApp::vornQuery));
    // The target was not running when the command was sent, so there is nobody to signal and the
    // slot alone carries the command.
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(runtime.opened, (std::vector<std::pair<VornSuiteApp, bool>> {{VornSuiteApp::vornQuery, true}}));
}

TEST_F(VornSuiteCommandSenderTest, HeadlessKindsPreferTheToolAndLeaveTheSlotAlone)
{
    writeTool(tools() / "vornheap-cli", "echo busy; exit 3");
    runtime.running.insert(VornSuiteApp::vornHeap);
    const auto result = sender->execute(req(K::heapOptimize, VornSuiteApp::vornKelo, VornSuiteApp::vornHeap), {tools()}, 10);
    // The tool's failure is final: although the application is running, the command is not sent a
    // second time over the bus, where it might take effect twice.
    EXPECT_EQ(result.exitCode, 3);
    // The tool failed without writing to standard error, so the summary falls back to its standard
    // output.
    EXPECT_EQ(result.summary, "busy");
    EXPECT_EQ(result.transport, VornSuiteCommandTransport::cli("vornheap-cli"));
    EXPECT_FALSE(slotExists(VornSuiteApp::vornHeap));
}

TEST_F(VornSuiteCommandSenderTest, HeadlessKindsWithoutAToolGoToARunningTargetElseNowhere)
{
    runtime.running.insert(VornSuiteApp::vornKelo);
    auto result = sender->execute(req(K::keloLockVault, VornSuiteApp::vornReap, VornSuiteApp::vornKelo));
    EXPECT_EQ(result, (VornSuiteCommandResult {true, 0, "", "", VornSuiteCommandTransport::liveDaemonSilentIPC(),
                                               "Sent keloLockVault silently to running VornKelo."}));
    EXPECT_EQ(announced, Args {"VornKelo"});
    // Taking the command also empties the slot, which the check for an absent slot further down
    // relies on.
    EXPECT_EQ(bus->consumePendingCommand(VornSuiteApp::vornKelo, clock.now(), 25)->kind, K::keloLockVault);

    runtime.running.clear();
    runtime.installed.insert(VornSuiteApp::vornKelo);
    // The target is installed and a launch is allowed, but a headless kind does not start an
    // application. Without a tool or a running target it fails, and nothing is stored.
    result = sender->execute(req(K::keloCopyTOTP, VornSuiteApp::vornReap, VornSuiteApp::vornKelo, std::nullopt, std::nullopt, true));
    EXPECT_EQ(result.exitCode, 127);
    EXPECT_EQ(result.stderrText, "VornKelo CLI is unavailable and VornKelo is not running.");
    EXPECT_EQ(result.summary, "VornKelo CLI not found and app is not running in background.");
    EXPECT_FALSE(slotExists(VornSuiteApp::vornKelo));
    EXPECT_FALSE(sender->send(req(K::keloCopyTOTP, VornSuiteApp::vornReap, VornSuiteApp::vornKelo)));
}

TEST_F(VornSuiteCommandSenderTest, SummariesSpeakTurkishToo)
{
    VornLanguages::setCurrent(VornLanguage::tr);
    const auto result = sender->execute(req(K::keloUnlockVault, VornSuiteApp::vornReap, VornSuiteApp::vornKelo));
    EXPECT_EQ(result.summary, "VornKelo kurulu değil.");
    // The setting would outlive this test, so English is put back for whatever runs next in the
    // same process.
    VornLanguages::setCurrent(VornLanguage::en);
}

} // namespace
