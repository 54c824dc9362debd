#include "kelo/core/services/SSHKeyAndEnvServiceEnvironmentRunner.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "EnvEntryTestSupport.h"
#include "ScopedEnvironmentVariable.h"
#include "VornTestEnvironment.h"
#include "kelo/core/services/SSHAndEnvError.h"
#include "vornkit/process/VornProcessCancellation.h"
#include "vornkit/process/VornProcessError.h"

namespace {

using EnvEntryTestSupport::entry;
using SSHKeyAndEnvService::runCommandWithInjectedEnv;

class SecretEnvironmentRunnerTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        m_work = makeFolder("work");
    }
    [[nodiscard]] const std::filesystem::path& work() const { return m_work; }

    void expectError(std::string_view commandLine, const std::vector<EnvEntry>& entries, SSHAndEnvError::Case expected)
    {
        try {
            (void)runCommandWithInjectedEnv(commandLine, work(), entries);
            ADD_FAILURE() << "no error";
        } catch (const SSHAndEnvError& error) {
            EXPECT_EQ(error.errorCase(), expected);
        }
    }

private:
    std::filesystem::path m_work;
};

TEST_F(SecretEnvironmentRunnerTest, ShellExpansionOfASecretComesBackRedacted)
{
    const std::vector<EnvEntry> entries = {entry("API_KEY", "sk-0123456789"), entry("PORT", "8080", false)};
    const EnvCommandRunResult result = runCommandWithInjectedEnv("sh -c 'echo $API_KEY $PORT'", work(), entries);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.stdoutRedacted, "[REDACTED:API_KEY] 8080\n");
    EXPECT_EQ(result.stderrRedacted, "");
    EXPECT_EQ(result.injectedKeyCount, 2U);
    EXPECT_GE(result.durationSeconds, 0.0);
}

TEST_F(SecretEnvironmentRunnerTest, TheDurationIsMeasuredOnTheCallersClock)
{
    // Read once before the start and once after the end.
    std::vector<std::chrono::steady_clock::time_point> readings = {
        std::chrono::steady_clock::time_point(std::chrono::seconds(100)),
        std::chrono::steady_clock::time_point(std::chrono::milliseconds(102'500))};
    std::size_t reads = 0;
    const auto steadyNow = [&] { return readings.at(reads++); };
    const EnvCommandRunResult result =
        runCommandWithInjectedEnv("true", work(), {}, nullptr, nullptr, SSHKeyAndEnvService::maxStdoutBytes, steadyNow);
    EXPECT_EQ(reads, 2U);
    EXPECT_DOUBLE_EQ(result.durationSeconds, 2.5);
}

TEST_F(SecretEnvironmentRunnerTest, VariableReferencesReachTheProgramLiterally)
{
    const EnvCommandRunResult result =
        runCommandWithInjectedEnv("printf '%s|%s' $API_KEY 'a b'", work(), {{entry("API_KEY", "sk-0123456789")}});
    EXPECT_EQ(result.stdoutRedacted, "$API_KEY|a b");
}

TEST_F(SecretEnvironmentRunnerTest, ExitStatusPassesThrough)
{
    EXPECT_EQ(runCommandWithInjectedEnv("sh -c 'exit 3'", work(), {}).exitCode, 3);
    EXPECT_EQ(runCommandWithInjectedEnv("/bin/sh -c 'kill -TERM $$'", work(), {}).exitCode, 128 + 15);
}

TEST_F(SecretEnvironmentRunnerTest, AbsoluteProgramRunsDirectlyInTheWorkingFolder)
{
    VornTestFiles::writeText(work() / "marker.txt", "x");
    const EnvCommandRunResult result = runCommandWithInjectedEnv("/bin/ls -a", work(), {});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.stdoutRedacted.find("marker.txt"), std::string::npos);
}

TEST_F(SecretEnvironmentRunnerTest, RelativeProgramResolvesAgainstTheWorkingFolder)
{
    VornTestFiles::writeText(work() / "build.sh", "#!/bin/sh\necho built \"$1\"\n");
    std::filesystem::permissions(work() / "build.sh", std::filesystem::perms::owner_all);
    const EnvCommandRunResult result = runCommandWithInjectedEnv("./build.sh release", work(), {});
    EXPECT_EQ(result.stdoutRedacted, "built release\n");
}

TEST_F(SecretEnvironmentRunnerTest, FirstWordsAreNeverOptionsOfTheLauncher)
{
    // Taken as env's own options these would unset HOME or split a string into a new command line.
    const EnvCommandRunResult unset = runCommandWithInjectedEnv("-u HOME sh -c 'echo $HOME'", work(), {});
    EXPECT_EQ(unset.exitCode, 127);
    EXPECT_EQ(unset.stdoutRedacted, "");
    const EnvCommandRunResult split = runCommandWithInjectedEnv("-S 'echo hi'", work(), {});
    EXPECT_EQ(split.exitCode, 127);
    EXPECT_EQ(split.stdoutRedacted, "");
}

TEST_F(SecretEnvironmentRunnerTest, UnknownProgramIsReportedByTheLauncher)
{
    const EnvCommandRunResult result = runCommandWithInjectedEnv("no-such-program-vornkelo", work(), {});
    EXPECT_EQ(result.exitCode, 127);
    EXPECT_NE(result.stderrRedacted.find("no-such-program-vornkelo"), std::string::npos);
}

TEST_F(SecretEnvironmentRunnerTest, EmptyCommandStartsNothing)
{
    for (const char* line : {"", "   \t\n", "''", "\"\"  ''"}) {
        SCOPED_TRACE(line);
        expectError(line, {}, SSHAndEnvError::Case::emptyCommand);
    }
}

TEST_F(SecretEnvironmentRunnerTest, RefusesVariablesThatWouldChangeTheEnvironmentSilently)
{
    using namespace std::string_literals;
    const std::vector<std::vector<EnvEntry>> bad = {
        {entry("A=B", "x")},
        {entry("A\0B"s, "x")},
        {entry("OK", "x"), entry("VALUE", "a\0b"s)},
    };
    for (const std::vector<EnvEntry>& entries : bad) {
        expectError("touch started", entries, SSHAndEnvError::Case::invalidEnvironmentEntry);
    }
    EXPECT_FALSE(std::filesystem::exists(work() / "started"));
}

TEST_F(SecretEnvironmentRunnerTest, MasterPasswordNeverReachesTheChild)
{
    ScopedEnvironmentVariable password("VORNKELO_MASTER_PASSWORD", "hunter2-master");
    const std::string probe = "/bin/sh -c 'echo \"${VORNKELO_MASTER_PASSWORD-unset}\"'";
    EXPECT_EQ(runCommandWithInjectedEnv(probe, work(), {}).stdoutRedacted, "unset\n");
    EXPECT_EQ(runCommandWithInjectedEnv(probe, work(), {{entry("VORNKELO_MASTER_PASSWORD", "x", false)}})
                  .stdoutRedacted,
              "unset\n");
}

TEST_F(SecretEnvironmentRunnerTest, PathIsComposedAndAnEntryNamedPathReplacesIt)
{
    const std::string probe = "/bin/sh -c 'echo \"$PATH\"'";
    {
        ScopedEnvironmentVariable path("PATH", "/usr/bin:/bin");
        EXPECT_EQ(runCommandWithInjectedEnv(probe, work(), {}).stdoutRedacted,
                  "/usr/local/bin:/usr/bin:/bin\n");
    }
    {
        ScopedEnvironmentVariable path("PATH", nullptr);
        EXPECT_EQ(runCommandWithInjectedEnv(probe, work(), {}).stdoutRedacted,
                  "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin\n");
    }
    EXPECT_EQ(runCommandWithInjectedEnv(probe, work(), {{entry("PATH", "/custom", false)}}).stdoutRedacted,
              "/custom\n");
}

TEST_F(SecretEnvironmentRunnerTest, BlankKeysAreNotInjectedButCounted)
{
    const std::vector<EnvEntry> entries = {entry("  ", "x", false), entry("", "y", false), entry("A", "1", false),
                                           entry("A", "2", false)};
    const EnvCommandRunResult result = runCommandWithInjectedEnv("/bin/sh -c 'echo $A'", work(), entries);
    EXPECT_EQ(result.stdoutRedacted, "2\n");
    EXPECT_EQ(result.injectedKeyCount, 4U);
}

TEST_F(SecretEnvironmentRunnerTest, StreamedOutputNeverShowsASecretSplitBetweenWrites)
{
    const std::vector<EnvEntry> entries = {entry("API_KEY", "sk-live-0123456789")};
    std::string streamed;
    const EnvCommandRunResult result = runCommandWithInjectedEnv(
        "sh -c 'printf \"%s\" \"${API_KEY%??????????}\"; sleep 0.1; printf \"%s\\n\" \"${API_KEY#????????}\"'", work(),
        entries, nullptr, [&streamed](VornOutputStream, std::string_view piece) { streamed += piece; });
    EXPECT_EQ(result.stdoutRedacted, "[REDACTED:API_KEY]\n");
    EXPECT_EQ(streamed, "[REDACTED:API_KEY]\n");
}

TEST_F(SecretEnvironmentRunnerTest, InterleavedStreamsNeverHandOnASecretInPieces)
{
    const std::vector<EnvEntry> entries = {entry("API_KEY", "sk-live-0123456789abcdef")};
    std::string out;
    std::string err;
    std::string everything;
    const EnvCommandRunResult result = runCommandWithInjectedEnv(
        "sh -c 'printf sk-live-0123; echo x >&2; printf 456789abcdef'", work(), entries, nullptr,
        [&](VornOutputStream stream, std::string_view piece) {
            (stream == VornOutputStream::standardOutput ? out : err).append(piece);
            everything.append(piece);
        });
    EXPECT_EQ(out, "[REDACTED:API_KEY]");
    EXPECT_EQ(err, "x\n");
    EXPECT_EQ(everything.find("0123"), std::string::npos) << everything;
    EXPECT_EQ(everything.find("abcdef"), std::string::npos) << everything;
    EXPECT_EQ(result.stdoutRedacted, "[REDACTED:API_KEY]");
    EXPECT_EQ(result.stderrRedacted, "x\n");
}

TEST_F(SecretEnvironmentRunnerTest, CancellingStopsTheChild)
{
    auto cancellation = std::make_shared<VornProcessCancellation>();
    try {
        (void)runCommandWithInjectedEnv("sh -c 'echo ready; exec sleep 60'", work(), {}, cancellation,
                                        [&cancellation](VornOutputStream, std::string_view piece) {
                                            if (piece.find("ready") != std::string_view::npos) {
                                                cancellation->cancel();
                                            }
                                        });
        ADD_FAILURE() << "no error";
    } catch (const VornProcessError& error) {
        EXPECT_EQ(error.errorCase(), VornProcessError::Case::cancelled);
    }
}

TEST_F(SecretEnvironmentRunnerTest, CancellingEndsACommandThatLeftABackgroundChild)
{
    auto cancellation = std::make_shared<VornProcessCancellation>();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW((void)runCommandWithInjectedEnv("sh -c 'sleep 30 & echo ready; wait'", work(), {}, cancellation,
                                                 [&cancellation](VornOutputStream, std::string_view) {
                                                     cancellation->cancel();
                                                 }),
                 VornProcessError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(SecretEnvironmentRunnerTest, ACommandThatLeavesABackgroundChildEndsWhenItExits)
{
    // The background sleep keeps both pipes open long after the shell has exited; what the shell wrote before
    // exiting still arrives whole.
    const auto start = std::chrono::steady_clock::now();
    const EnvCommandRunResult result = runCommandWithInjectedEnv(
        "sh -c '(sleep 8 &); yes x | head -c 200000; echo end; echo oops >&2'", work(), {});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(result.exitCode, 0);
    std::string expected;
    for (int line = 0; line < 100000; ++line) {
        expected += "x\n";
    }
    EXPECT_EQ(result.stdoutRedacted, expected + "end\n");
    EXPECT_EQ(result.stderrRedacted, "oops\n");
}

TEST_F(SecretEnvironmentRunnerTest, CancelledBeforeTheStartRunsNothing)
{
    auto cancellation = std::make_shared<VornProcessCancellation>();
    cancellation->cancel();
    EXPECT_THROW((void)runCommandWithInjectedEnv("touch started", work(), {}, cancellation), VornProcessError);
    EXPECT_FALSE(std::filesystem::exists(work() / "started"));
}

TEST_F(SecretEnvironmentRunnerTest, OutputIsKeptToItsLastBytesHoweverMuchTheChildWrites)
{
    // 3 MB of numbered lines, a secret among the last ones: the result holds the bounded, redacted tail.
    const std::vector<EnvEntry> entries = {entry("API_KEY", "sk-0123456789")};
    const std::string command = "sh -c 'seq 1 400000; echo $API_KEY; echo end; seq 1 300000 >&2'";
    std::size_t streamed = 0;
    const EnvCommandRunResult result = runCommandWithInjectedEnv(
        command, work(), entries, nullptr,
        [&](VornOutputStream stream, std::string_view text) {
            streamed += stream == VornOutputStream::standardOutput ? text.size() : 0;
        });
    EXPECT_EQ(result.stdoutRedacted.size(), SSHKeyAndEnvService::maxStdoutBytes);
    EXPECT_EQ(result.droppedStdoutBytes + result.stdoutRedacted.size(), streamed);
    EXPECT_TRUE(result.stdoutRedacted.ends_with("400000\n[REDACTED:API_KEY]\nend\n")) << result.stdoutRedacted.substr(
        result.stdoutRedacted.size() - 40);
    EXPECT_EQ(result.stderrRedacted.size(), SSHKeyAndEnvService::maxStderrBytes);
    EXPECT_TRUE(result.stderrRedacted.ends_with("299999\n300000\n"));

    // A smaller bound cuts at a character boundary, never inside one.
    const EnvCommandRunResult small =
        runCommandWithInjectedEnv("sh -c 'for i in 1 2 3 4 5 6 7 8 9 10; do printf \"\\303\\274\"; done'", work(), {},
                                  nullptr, nullptr, 5);
    EXPECT_EQ(small.stdoutRedacted, "\u00FC\u00FC");
    EXPECT_EQ(small.droppedStdoutBytes, 16U);
}

} // namespace

