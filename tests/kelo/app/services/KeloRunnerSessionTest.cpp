/*
 * Checks how a command is run with a bundle of environment entries: what the child sees, how
 * secret values are redacted from its output, how much output is kept, and that a session has one
 * run at a time. The blocking run returns an outcome with either a result or an error; start works
 * in the background and hands the same kind of outcome to a callback, which the tests pass on
 * through a promise. The fixture supplies a temporary home, a working folder and small shell
 * scripts.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "ScopedEnvironmentVariable.h"
#include "VornTestEnvironment.h"
#include "kelo/app/services/KeloRunnerSession.h"
#include "kelo/core/services/SSHAndEnvError.h"
#include "vornkit/process/VornProcessCancellation.h"
#include "vornkit/process/VornProcessError.h"

namespace {

EnvEntry entry(std::string key, std::string value, bool isSecret = true)
{
    EnvEntry e;
    e.key = std::move(key);
    e.value = std::move(value);
    e.isSecret = isSecret;
    return e;
}

// An exception_ptr can only be inspected by rethrowing it. Types derived from Error match as well.
// The pointer must not be null, since rethrowing a null one is undefined behaviour.
template <class Error>
bool holds(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error&) {
        return true;
    } catch (...) {
        return false;
    }
}

class KeloRunnerSessionTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        work = makeFolder("work");
    }

    // The owner's execute bit is what lets the script be started by its path. Needs the folder
    // made in SetUp.
    [[nodiscard]] std::filesystem::path script(const std::string& name, const std::string& body) const
    {
        const auto path = work / name;
        VornTestFiles::writeText(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0700);
        return path;
    }

    [[nodiscard]] KeloRunRequest request(std::string commandLine, std::vector<EnvEntry> entries = {}) const
    {
        return {std::move(commandLine), work, std::move(entries)};
    }

    std::filesystem::path work;
};

TEST_F(KeloRunnerSessionTest, EnvSeesTheBundleOverACleanEnvironment)
{
    // The master password is offered twice, here through the inherited environment and below
    // through the bundle, and neither value may reach the child. The second variable shows that
    // the rest of the environment is still inherited.
    const ScopedEnvironmentVariable master("VORNKELO_MASTER_PASSWORD", "correct horse battery");
    const ScopedEnvironmentVariable inherited("KELO_RUNNER_INHERITED", "kept");
    const KeloRunOutcome outcome = KeloRunnerSession::run(
        request("/usr/bin/env", {entry("API_KEY", "sk-live-0123456789"), entry("REGION", "eu-west-1", false),
                                 entry("VORNKELO_MASTER_PASSWORD", "from-the-bundle"), entry("", "blank key")}),
        nullptr);
    ASSERT_TRUE(outcome.result) << KeloRunnerSession::describe(outcome.error);
    const std::string& out = outcome.result->stdoutRedacted;
    EXPECT_EQ(outcome.result->exitCode, 0);
    // A secret's value is replaced by a marker naming its key, while REGION, entered as not
    // secret, is printed as it is.
    EXPECT_NE(out.find("API_KEY=[REDACTED:API_KEY]\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("sk-live-0123456789"), std::string::npos);
    EXPECT_NE(out.find("REGION=eu-west-1\n"), std::string::npos);
    EXPECT_NE(out.find("KELO_RUNNER_INHERITED=kept\n"), std::string::npos);
    EXPECT_EQ(out.find("VORNKELO_MASTER_PASSWORD"), std::string::npos);
    EXPECT_EQ(out.find("correct horse battery"), std::string::npos);
    // All four entries handed in are counted, although the one for the master password does not
    // show up in the child's environment.
    EXPECT_EQ(outcome.result->injectedKeyCount, 4U);
    EXPECT_EQ(outcome.droppedStdoutBytes, 0U);
}

TEST_F(KeloRunnerSessionTest, ChunkedOutputIsRedactedAcrossPiecesAndBounded)
{
    // The secret arrives split over two writes with a pause between; then far more output than the console keeps.
    const auto chatty = script("chatty.sh",
                               "printf 'token=sk-01'\nsleep 0.2\nprintf '23456789\\n'\n"
                               "i=0\nwhile [ $i -lt 400 ]; do printf '%0100d\\n' $i; i=$((i+1)); done\n"
                               "printf 'tail sk-0123456789 end\\n'\n"
                               "printf 'err sk-01' >&2\nsleep 0.1\nprintf '23456789\\n' >&2\n");
    // Without a third argument the default bound applies, which holds all of this output: 400
    // lines of 101 bytes, or 40,400, plus the first and last lines.
    const KeloRunOutcome whole = KeloRunnerSession::run(request(chatty.string(), {entry("TOKEN", "sk-0123456789")}),
                                                        nullptr);
    ASSERT_TRUE(whole.result) << KeloRunnerSession::describe(whole.error);
    EXPECT_TRUE(whole.result->stdoutRedacted.starts_with("token=[REDACTED:TOKEN]\n"));
    EXPECT_TRUE(whole.result->stdoutRedacted.ends_with("tail [REDACTED:TOKEN] end\n"));
    EXPECT_EQ(whole.result->stderrRedacted, "err [REDACTED:TOKEN]\n");
    EXPECT_EQ(whole.droppedStdoutBytes, 0U);

    const KeloRunOutcome bounded = KeloRunnerSession::run(
        request(chatty.string(), {entry("TOKEN", "sk-0123456789")}), nullptr, 1000);
    ASSERT_TRUE(bounded.result);
    const std::string& out = bounded.result->stdoutRedacted;
    // The end of the output is what is kept, filled up to the bound exactly.
    EXPECT_EQ(out.size(), 1000U);
    EXPECT_TRUE(out.ends_with("tail [REDACTED:TOKEN] end\n"));
    EXPECT_EQ(out.find("sk-0123456789"), std::string::npos);
    // Dropped bytes are counted after redaction. The whole redacted output is 40,400 + 23 + 26 =
    // 40,449 bytes, so keeping 1,000 means 39,449 dropped. The marker is three bytes longer than
    // the secret, so counting raw bytes would not add up.
    EXPECT_EQ(bounded.droppedStdoutBytes + out.size(), whole.result->stdoutRedacted.size());
}

TEST_F(KeloRunnerSessionTest, ASecondRunWhileOneIsGoingIsRefusedAndStopEndsTheFirst)
{
    KeloRunnerSession session;
    std::promise<KeloRunOutcome> first;
    ASSERT_NE(nullptr, session.start(request("sleep 30"), [&](KeloRunOutcome o) { first.set_value(std::move(o)); }));
    EXPECT_TRUE(session.isRunning());

    std::atomic<bool> secondRan = false;
    // A null return is the refusal: the run is not queued for later, and its callback must not be
    // called, which is checked once the session is idle.
    EXPECT_EQ(nullptr, session.start(request("echo second"), [&](KeloRunOutcome) { secondRan = true; }));

    // The command would sleep for 30 seconds, so an outcome within 10 shows that stop ended it
    // instead of waiting for it.
    const auto began = std::chrono::steady_clock::now();
    session.stop();
    const KeloRunOutcome stopped = first.get_future().get();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    EXPECT_FALSE(stopped.result);
    EXPECT_TRUE(holds<VornProcessError>(stopped.error));
    // The outcome is handed over from the callback, which can be before the session counts as
    // idle. Without this wait, isRunning could still be true and the third start be refused.
    session.waitUntilIdle();
    EXPECT_FALSE(session.isRunning());
    EXPECT_FALSE(secondRan);

    std::promise<KeloRunOutcome> third;
    ASSERT_NE(nullptr, session.start(request("echo third"), [&](KeloRunOutcome o) { third.set_value(std::move(o)); }));
    const KeloRunOutcome done = third.get_future().get();
    ASSERT_TRUE(done.result);
    EXPECT_EQ(done.result->stdoutRedacted, "third\n");
}

TEST_F(KeloRunnerSessionTest, FailuresComeBackAsErrorsNeverThrown)
{
    const KeloRunOutcome blank = KeloRunnerSession::run(request("   "), nullptr);
    EXPECT_FALSE(blank.result);
    EXPECT_TRUE(holds<SSHAndEnvError>(blank.error));

    const KeloRunOutcome missing = KeloRunnerSession::run(request("/nonexistent/tool"), nullptr);
    EXPECT_FALSE(missing.result);
    EXPECT_FALSE(KeloRunnerSession::describe(missing.error).empty());

    // The command itself would succeed, so only the missing working folder can cause the failure.
    const KeloRunOutcome badFolder = KeloRunnerSession::run({"true", work / "missing", {}}, nullptr);
    EXPECT_FALSE(badFolder.result);

    // A command that ran and exited with a non-zero code is a result, not an error. The quoted
    // part has to reach sh as one argument for the exit code to be 3.
    const KeloRunOutcome exit3 = KeloRunnerSession::run(request("sh -c 'echo oops >&2; exit 3'"), nullptr);
    ASSERT_TRUE(exit3.result);
    EXPECT_EQ(exit3.result->exitCode, 3);
    EXPECT_EQ(exit3.result->stderrRedacted, "oops\n");
}

TEST(KeloRunnerSessionPathTest, TildeMeansTheHomeFolderOnlyAtTheStart)
{
    // The home folder is passed in, so the test does not depend on the real one. Only a lone tilde
    // or one followed by a slash is replaced; "~other", which a shell takes as another user's
    // home, stays as it is.
    const std::filesystem::path home = "/home/dev";
    EXPECT_EQ(KeloRunnerSession::expandHome("~", home), home);
    EXPECT_EQ(KeloRunnerSession::expandHome("~/projects", home), home / "projects");
    EXPECT_EQ(KeloRunnerSession::expandHome("/srv/~x", home), "/srv/~x");
    EXPECT_EQ(KeloRunnerSession::expandHome("~other/x", home), "~other/x");
}

} // namespace
