/*
 * Runs real child processes, such as /bin/sh scripts, and checks what the runner hands back: exit
 * code, captured bytes, streamed text, and exceptions for failed launches and cancelled runs.
 * run() blocks until the child has ended, so a test that has to act on a running child does so
 * from the output callback, partly with a second thread or a FIFO. Later tests cover terminal
 * prompts, a foreground child that shares the caller's streams, and startDetached(), whose child
 * is not waited for and reports through a file.
 */
#include "vornkit/process/VornProcessRunner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ScopedEnvironmentVariable.h"
#include "VornTestEnvironment.h"
#include "vornkit/process/VornProcessCancellation.h"
#include "vornkit/process/VornProcessError.h"
#include "vornkit/process/VornChildEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Arguments pushed after this call follow the script, so the shell takes the first as $0 and the
// second as $1. That is why tests push "sh" before the path they mean to pass.
VornProcessRequest shell(const std::string& script)
{
    VornProcessRequest request;
    request.executable = "/bin/sh";
    request.arguments = {"-c", script};
    return request;
}

std::string text(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// 4000 numbered lines of 10 bytes each: 40000 bytes whose tail shows where it was cut.
std::string numberedLines()
{
    std::string all;
    for (int i = 0; i < 4000; ++i) {
        std::string number = std::to_string(i);
        // The number 7 gets eight zeros in front, 000000007, and with the newline that makes 10
        // bytes.
        all += std::string(9 - number.size(), '0') + number + "\n";
    }
    return all;
}

// The shell's counterpart of numberedLines(): %09d gives the same nine digits, and the doubled
// backslash leaves the newline escape for printf to turn into a line break.
constexpr const char* numberedLinesScript =
    "i=0; while [ $i -lt 4000 ]; do printf '%09d\\n' $i; i=$((i+1)); done";

// Output text as the callback saw it, piece by piece.
struct Collected {
    std::mutex lock;
    std::vector<std::string> pieces;
    std::string joined()
    {
        const std::lock_guard guard(lock);
        std::string all;
        for (const auto& piece : pieces) {
            all += piece;
        }
        return all;
    }
};

} // namespace

class VornProcessRunnerTest : public VornTempHomeTest {};

TEST_F(VornProcessRunnerTest, KeepsWholeStandardOutputOrItsTail)
{
    const std::string expected = numberedLines();
    ASSERT_EQ(expected.size(), 40000u);
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full" : "tail");
        VornProcessRequest request = shell(numberedLinesScript);
        request.captureFullStdout = full;
        const VornProcessResult result = VornProcessRunner::run(request);
        EXPECT_EQ(result.exitCode, 0);
        // The limit has to be below 40000 for this to mean anything: at 40000 both modes would
        // give the same bytes, and above it the start wraps to a huge number and substr throws.
        const std::string wanted = full ? expected : expected.substr(40000 - VornProcessRunner::tailLimitBytes);
        EXPECT_EQ(text(result.standardOutput), wanted);
        EXPECT_TRUE(result.standardError.empty());
    }
}

TEST_F(VornProcessRunnerTest, BoundsStandardErrorEvenWithFullStdout)
{
    const std::string expected = numberedLines();
    // The braces send all the numbered lines to standard error, while echo still writes to
    // standard output. captureFullStdout lifts the limit for standard output alone.
    VornProcessRequest request = shell(std::string("{ ") + numberedLinesScript + "; } >&2; echo out");
    request.captureFullStdout = true;
    const VornProcessResult result = VornProcessRunner::run(request);
    EXPECT_EQ(text(result.standardError), expected.substr(40000 - VornProcessRunner::tailLimitBytes));
    EXPECT_EQ(result.stdoutString(), "out\n");
}

TEST_F(VornProcessRunnerTest, NonZeroExitIsAResultWithItsOutput)
{
    const VornProcessResult result = VornProcessRunner::run(shell("echo partial; echo oops >&2; exit 3"));
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.stdoutString(), "partial\n");
    EXPECT_EQ(result.stderrString(), "oops\n");
}

TEST_F(VornProcessRunnerTest, SignalledChildReports128PlusSignal)
{
    // $$ is the shell's own process id, so the shell is ended by the signal instead of exiting: 9
    // gives 137 and 15 gives 143.
    EXPECT_EQ(VornProcessRunner::run(shell("kill -9 $$")).exitCode, 128 + 9);
    EXPECT_EQ(VornProcessRunner::run(shell("kill -15 $$")).exitCode, 128 + 15);
}

TEST_F(VornProcessRunnerTest, NoOutputGivesEmptyBytesAndTexts)
{
    const VornProcessResult result = VornProcessRunner::run(shell("exit 0"));
    EXPECT_TRUE(result.standardOutput.empty());
    EXPECT_EQ(result.stdoutString(), "");
    EXPECT_EQ(result.stderrString(), "");
}

TEST_F(VornProcessRunnerTest, InvalidUtf8IsKeptAsBytesAndRepairedAsText)
{
    // Octal 377 is the byte 0xFF, which cannot occur in UTF-8. The captured bytes keep it, while
    // the text form has U+FFFD (EF BF BD) in its place.
    const VornProcessResult result = VornProcessRunner::run(shell("printf 'a\\377b'"));
    EXPECT_EQ(result.standardOutput, (std::vector<std::uint8_t> {'a', 0xFF, 'b'}));
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape before it.
    EXPECT_EQ(result.stdoutString(), "a\xEF\xBF\xBD" "b");
}

TEST_F(VornProcessRunnerTest, EnvironmentIsInheritedWithChangesAndWithoutTheMasterPassword)
{
    const std::array<std::string_view, 1> secrets = {"VORNKELO_MASTER_PASSWORD"};
    // The name is registered with the class and not with the request, so this has to come before
    // the run. The variable itself stays set in this process.
    VornChildEnvironment::withhold(secrets);
    const ScopedEnvironmentVariable inherited("VORN_TEST_INHERITED", "kept");
    const ScopedEnvironmentVariable overridden("VORN_TEST_OVERRIDDEN", "old");
    const ScopedEnvironmentVariable removed("VORN_TEST_REMOVED", "gone");
    const ScopedEnvironmentVariable master("VORNKELO_MASTER_PASSWORD", "correct horse battery staple");
    VornProcessRequest request;
    request.executable = "/usr/bin/env";
    // The overridden name is also in the inherited environment. The child must see the new value
    // alone, not two entries for one name.
    request.environmentSet = {{"A", "1"}, {"VORN_TEST_OVERRIDDEN", "new"}};
    request.environmentRemove = {"VORN_TEST_REMOVED"};
    const std::string output = VornProcessRunner::run(request).stdoutString();
    // The newline in front ties the match to a whole line, so that a name merely ending in A, such
    // as DATA=1, cannot pass. It also means that A must not be the first line of the output.
    EXPECT_NE(output.find("\nA=1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("VORN_TEST_INHERITED=kept\n"), std::string::npos);
    EXPECT_NE(output.find("VORN_TEST_OVERRIDDEN=new\n"), std::string::npos);
    EXPECT_EQ(output.find("VORN_TEST_OVERRIDDEN=old"), std::string::npos);
    EXPECT_EQ(output.find("VORN_TEST_REMOVED"), std::string::npos);
    EXPECT_EQ(output.find("VORNKELO_MASTER_PASSWORD"), std::string::npos);
    EXPECT_EQ(output.find("correct horse"), std::string::npos);
    EXPECT_NE(output.find("HOME=" + home().string() + "\n"), std::string::npos);
}

TEST_F(VornProcessRunnerTest, RunsInTheGivenWorkingDirectory)
{
    const fs::path folder = makeFolder("work dir");
    VornProcessRequest request;
    request.executable = "/bin/pwd";
    request.arguments = {"-P"};
    request.workingDirectory = folder;
    // pwd -P prints the path with symbolic links resolved, so the expected path is made canonical
    // too. The blank in the folder name shows that the path is passed on whole.
    EXPECT_EQ(VornProcessRunner::run(request).stdoutString(), fs::canonical(folder).string() + "\n");
}

TEST_F(VornProcessRunnerTest, LaunchFailuresAreTheSystemsErrors)
{
    VornProcessRequest missing;
    missing.executable = root() / "no-such-program";
    try {
        (void)VornProcessRunner::run(missing);
        FAIL() << "a missing program started";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
    }

    const fs::path notExecutable = root() / "plain.txt";
    VornTestFiles::writeText(notExecutable, "echo hi\n");
    VornProcessRequest plain;
    plain.executable = notExecutable;
    EXPECT_THROW((void)VornProcessRunner::run(plain), std::system_error);

    // The system's error names no folder: the message says which one is missing.
    VornProcessRequest badFolder = shell("exit 0");
    badFolder.workingDirectory = root() / "missing-folder";
    try {
        (void)VornProcessRunner::run(badFolder);
        FAIL() << "a program started in a missing folder";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
        EXPECT_THAT(error.what(), ::testing::HasSubstr("working folder " + (root() / "missing-folder").string()));
    }
}

TEST_F(VornProcessRunnerTest, ChildSeesOnlyStandardDescriptors)
{
    // A descriptor opened without close-on-exec, as careless code elsewhere in the process might.
    const int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 3);
    const VornProcessResult result = VornProcessRunner::run(shell("ls /proc/$$/fd"));
    ::close(leaky);
    // A leaked descriptor would show up as one more line with a number of 3 or higher.
    EXPECT_EQ(result.stdoutString(), "0\n1\n2\n");
}

TEST_F(VornProcessRunnerTest, StandardInputIsNullDeviceOrTheGivenBytes)
{
    // Without given input the child reads the null device, so wc meets the end at once instead of
    // waiting on the input of the test process.
    EXPECT_EQ(VornProcessRunner::run(shell("wc -c")).stdoutString(), "0\n");

    // More than a pipe holds in both directions: input and output must be served at the same time.
    std::vector<std::uint8_t> input(300000);
    for (std::size_t i = 0; i < input.size(); ++i) {
        input[i] = static_cast<std::uint8_t>('a' + i % 26);
    }
    VornProcessRequest request;
    request.executable = "/bin/cat";
    // A span owns nothing, so input has to stay alive and unchanged until run() returns.
    request.standardInput = std::span<const std::uint8_t>(input);
    const VornProcessResult result = VornProcessRunner::run(request);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, input);
}

TEST_F(VornProcessRunnerTest, ChildThatClosesItsPipesEarlyIsStillWaitedFor)
{
    // 1 << 20 bytes are 1 MiB, more than a pipe holds by default, so the write cannot be finished
    // before the child closes its end.
    const std::vector<std::uint8_t> input(1 << 20, 'x');
    // The shell closes its three streams and lives on for 0.2 seconds. The end of the output is
    // therefore not the end of the child, and the runner has to go on waiting to get exit code 4.
    VornProcessRequest request = shell("exec <&- >&- 2>&-; sleep 0.2; exit 4");
    request.standardInput = std::span<const std::uint8_t>(input);
    const VornProcessResult result = VornProcessRunner::run(request);
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_TRUE(result.standardOutput.empty());
}

TEST_F(VornProcessRunnerTest, ChildThatIgnoresItsInputDoesNotBreakTheCaller)
{
    const std::vector<std::uint8_t> input(1 << 20, 'x');
    // The shell exits without reading, so writing to its input fails with EPIPE. A SIGPIPE left at
    // its default action would end the whole test process.
    VornProcessRequest request = shell("echo done");
    request.standardInput = std::span<const std::uint8_t>(input);
    const VornProcessResult result = VornProcessRunner::run(request);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.stdoutString(), "done\n");
}

TEST_F(VornProcessRunnerTest, StreamsTextFromBothStreams)
{
    Collected collected;
    VornProcessRequest request = shell("echo one; echo two >&2");
    request.onOutput = [&](VornOutputStream, std::string_view piece) {
        const std::lock_guard guard(collected.lock);
        collected.pieces.emplace_back(piece);
    };
    const VornProcessResult result = VornProcessRunner::run(request);
    const std::string all = collected.joined();
    EXPECT_NE(all.find("one\n"), std::string::npos);
    EXPECT_NE(all.find("two\n"), std::string::npos);
    // Each of the two lines has 4 bytes, so 8 means that nothing was lost or passed on twice. The
    // order of the two streams is left open, as nothing ties one to the other.
    EXPECT_EQ(all.size(), 8u);
    EXPECT_EQ(result.stdoutString(), "one\n");
}

TEST_F(VornProcessRunnerTest, CharacterSplitAcrossReadsIsCarriedOver)
{
    // The child writes "a" and the first two bytes of the euro sign, then waits on a FIFO that the test opens
    // only once the callback has seen text: the first read cannot hold the third byte.
    const fs::path fifo = root() / "go";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Collected collected;
    // Octal 342 202 254 is E2 82 AC, the euro sign. The shell sends two of these bytes, blocks
    // while opening the FIFO, and sends the third with a z once a line has arrived.
    VornProcessRequest request = shell("printf 'a\\342\\202'; read line < \"$1\"; printf '\\254z'");
    request.arguments.push_back("sh");
    request.arguments.push_back(fifo.string());
    bool released = false;
    request.onOutput = [&](VornOutputStream, std::string_view piece) {
        {
            const std::lock_guard guard(collected.lock);
            collected.pieces.emplace_back(piece);
        }
        // The FIFO may be opened just once. By the time of a second piece the shell has closed its
        // end, and opening for writing without a reader would block for good.
        if (!released) {
            released = true;
            // Blocks until the shell opens the other end for reading, so the two sides meet
            // without any further waiting.
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, "\n", 1), 1);
            ::close(fd);
        }
    };
    const VornProcessResult result = VornProcessRunner::run(request);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(collected.joined(), "a\xE2\x82\xAC" "z");
    ASSERT_GE(collected.pieces.size(), 2u);
    // The first piece ends before the unfinished character: its two bytes are held back until the
    // third arrives, rather than being replaced by U+FFFD.
    EXPECT_EQ(collected.pieces.front(), "a");
    EXPECT_EQ(collected.joined().find("\xEF\xBF\xBD"), std::string::npos);
}

TEST_F(VornProcessRunnerTest, CancelledBeforeRunStartsNothing)
{
    auto cancellation = std::make_shared<VornProcessCancellation>();
    cancellation->cancel();
    // The script would create this file, so its absence shows that no child ran, not merely that a
    // result was thrown away.
    const fs::path marker = root() / "started";
    VornProcessRequest request = shell("touch \"$1\"");
    // Replaces the arguments that shell() set with the same script followed by its $0 and $1.
    request.arguments = {"-c", "touch \"$1\"", "sh", marker.string()};
    request.cancellation = cancellation;
    try {
        (void)VornProcessRunner::run(request);
        FAIL() << "ran although cancelled";
    } catch (const VornProcessError& error) {
        EXPECT_EQ(error.errorCase(), VornProcessError::Case::cancelled);
    }
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(VornProcessRunnerTest, CancelFromAnotherThreadStopsSleep)
{
    auto cancellation = std::make_shared<VornProcessCancellation>();
    // exec turns the shell itself into sleep, so the signal reaches sleep directly and no second
    // process keeps the pipes open.
    VornProcessRequest request = shell("echo ready; exec sleep 60");
    request.cancellation = cancellation;
    std::thread canceller;
    request.onOutput = [&](VornOutputStream, std::string_view) {
        // The callback may run more than once, and assigning to a thread that is still joinable
        // would call std::terminate.
        if (!canceller.joinable()) {
            canceller = std::thread([cancellation] { cancellation->cancel(); });
        }
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW((void)VornProcessRunner::run(request), VornProcessError);
    // The thread is started in the callback, so this relies on the child's ready having arrived:
    // joining a thread that was never started throws.
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(cancellation->isCancelled());
}

TEST_F(VornProcessRunnerTest, ChildIgnoringTerminationIsKilledAfterGrace)
{
    // The ignored SIGTERM survives exec, so sleep itself ignores the request.
    auto cancellation = std::make_shared<VornProcessCancellation>();
    VornProcessRequest request = shell("trap '' TERM; echo ready; exec sleep 60");
    request.cancellation = cancellation;
    // The time between the request to stop and the kill, which a process cannot ignore. 100 ms
    // keep the test short.
    request.terminationGracePeriod = std::chrono::milliseconds(100);
    std::thread canceller;
    request.onOutput = [&](VornOutputStream, std::string_view) {
        if (!canceller.joinable()) {
            canceller = std::thread([cancellation] { cancellation->cancel(); });
        }
    };
    const auto start = std::chrono::steady_clock::now();
    try {
        (void)VornProcessRunner::run(request);
        FAIL() << "not cancelled";
    } catch (const VornProcessError& error) {
        EXPECT_EQ(error.errorCase(), VornProcessError::Case::cancelled);
    }
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(VornProcessRunnerTest, CancellationServesSeveralRunsUntilCancelled)
{
    auto cancellation = std::make_shared<VornProcessCancellation>();
    VornProcessRequest request = shell("exit 0");
    request.cancellation = cancellation;
    EXPECT_EQ(VornProcessRunner::run(request).exitCode, 0);
    EXPECT_EQ(VornProcessRunner::run(request).exitCode, 0);
    // No run is going on at this point. The cancel is remembered in the object, so the next run
    // that uses it throws as well.
    cancellation->cancel();
    EXPECT_THROW((void)VornProcessRunner::run(request), VornProcessError);
}

TEST_F(VornProcessRunnerTest, CancelEndsARunWhoseBackgroundChildHoldsThePipes)
{
    // The shell leaves a sleep behind that keeps both output pipes open; the cancellation's own SIGTERM ends
    // the shell before the runner notices the cancel.
    const fs::path pidFile = root() / "sleeper";
    auto cancellation = std::make_shared<VornProcessCancellation>();
    // $! is the id of the background sleep. It is written before ready is printed, so the file is
    // complete when the callback cancels.
    VornProcessRequest request = shell("sleep 20 & echo $! > \"$1\"; echo ready; wait");
    request.arguments.push_back("sh");
    request.arguments.push_back(pidFile.string());
    request.cancellation = cancellation;
    request.onOutput = [&](VornOutputStream, std::string_view) { cancellation->cancel(); };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW((void)VornProcessRunner::run(request), VornProcessError);
    // 10 seconds lie below the 20 of the background sleep, so a runner that waited for the pipes
    // to close by themselves would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

    // The whole group was asked to stop, the sleep included.
    std::ifstream file(pidFile);
    pid_t sleeper = 0;
    ASSERT_TRUE(file >> sleeper);
    bool gone = false;
    // 200 checks 25 ms apart give the sleep 5 seconds to go, which is well before it would end by
    // itself.
    for (int i = 0; i < 200 && !gone; ++i) {
        std::ifstream stat("/proc/" + std::to_string(sleeper) + "/stat");
        std::string line;
        // No readable stat file means that the process is gone. The letter Z after the name in
        // brackets marks a zombie: it has ended and waits to be reaped, so it counts as gone too.
        gone = !std::getline(stat, line) || line.find(") Z ") != std::string::npos;
        if (!gone) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    EXPECT_TRUE(gone);
}

TEST_F(VornProcessRunnerTest, OutputPiecesNameTheirStream)
{
    std::string out;
    std::string err;
    VornProcessRequest request = shell("printf one; printf two >&2; printf three");
    request.onOutput = [&](VornOutputStream stream, std::string_view piece) {
        (stream == VornOutputStream::standardOutput ? out : err).append(piece);
    };
    (void)VornProcessRunner::run(request);
    // The order within one stream is kept, although two was written to the other stream in
    // between.
    EXPECT_EQ(out, "onethree");
    EXPECT_EQ(err, "two");
}

TEST_F(VornProcessRunnerTest, TerminalPromptsAreAnsweredThenAFurtherOneEndsTheChild)
{
    // The prompts and the reads use /dev/tty, so the child needs a controlling terminal. What was
    // read is repeated on standard output, where the test can compare it; read -r keeps the
    // backslash in the answer.
    const std::string askTwice = "printf 'Passphrase: ' >/dev/tty; read -r a </dev/tty; echo \"1:$a\";"
                                 "printf 'Again: ' >/dev/tty; read -r b </dev/tty; echo \"2:$b\"";
    struct Case {
        int answers;
        std::string output;
        std::int32_t exitCode;
    };
    // With two answers both prompts are served. With one, the second prompt finds none left and
    // the child is killed, so the output stops after the first line and the exit code is 128 + 9 =
    // 137.
    for (const Case& c : {Case {2, "1:sp ace\\x\n2:sp ace\\x\n", 0}, Case {1, "1:sp ace\\x\n", 128 + SIGKILL}}) {
        SCOPED_TRACE(c.answers);
        VornProcessRequest request = shell(askTwice);
        request.terminal = VornTerminalAnswers {VornSecureBuffer(std::string_view("sp ace\\x")), c.answers};
        const VornProcessResult result = VornProcessRunner::run(request);
        EXPECT_EQ(result.stdoutString(), c.output);
        EXPECT_EQ(result.exitCode, c.exitCode);
    }

    VornProcessRequest request = shell("true");
    // A terminal takes a newline as the end of an answer, so this text would answer two prompts
    // instead of one. It is refused with an exception.
    request.terminal = VornTerminalAnswers {VornSecureBuffer(std::string_view("two\nlines")), 1};
    EXPECT_THROW((void)VornProcessRunner::run(request), std::invalid_argument);
}

TEST_F(VornProcessRunnerTest, ForegroundChildSharesOurStreamsAndKeyboardSignals)
{
    char ownOutput[256] = {};
    // readlink adds no terminating zero. The array starts out as zeros and one byte is held back,
    // so the result is a proper string of at most 255 characters.
    const ssize_t length = ::readlink("/proc/self/fd/1", ownOutput, sizeof ownOutput - 1);
    ASSERT_GT(length, 0);
    // Exit code 3 means that the child's standard output is not ours, and 4 that its process
    // group, field 5 of stat, differs from its parent's. If both match, the script interrupts
    // first its parent, which has to survive, and then itself.
    VornProcessRequest request = shell("[ \"$(readlink /proc/$$/fd/1)\" = \"$1\" ] || exit 3;"
                                       "[ \"$(cut -d' ' -f5 /proc/$$/stat)\" = \"$(cut -d' ' -f5 /proc/$PPID/stat)\" ] || exit 4;"
                                       "kill -INT $PPID; kill -INT $$; sleep 5");
    request.arguments.push_back("sh");
    request.arguments.push_back(ownOutput);
    request.grouping = VornProcessGrouping::foreground;
    request.streams = VornChildStreams::inherited;
    // The child is in our process group; we ignore the interrupt while it runs.
    const VornProcessResult result = VornProcessRunner::run(request);
    EXPECT_EQ(result.exitCode, 128 + SIGINT);
    // With inherited streams the output goes straight to our own, so there is nothing to capture.
    EXPECT_TRUE(result.standardOutput.empty());
}

namespace {

// Waits for a file a detached child writes last (moved into place whole); empty when none came within ten seconds.
std::string awaitFile(const fs::path& path)
{
    for (int attempt = 0; attempt < 1000 && !fs::exists(path); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

TEST_F(VornProcessRunnerTest, DetachedChildGetsTheSameRulesAndIsNotOurChild)
{
    const std::array<std::string_view, 1> secrets = {"VORNKELO_MASTER_PASSWORD"};
    VornChildEnvironment::withhold(secrets);
    const ScopedEnvironmentVariable master("VORNKELO_MASTER_PASSWORD", "correct horse battery staple");
    const ScopedEnvironmentVariable inherited("VORN_TEST_INHERITED", "kept");
    const int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 3);
    const fs::path report = root() / "report";
    // The shell lists its own descriptors, its parent and its environment, then moves the report into place.
    VornProcessRequest request = shell("exec >\"$1.part\"; ls /proc/$$/fd; echo \"parent=$PPID\"; env; pwd -P;"
                                       "mv \"$1.part\" \"$1\"");
    request.arguments.push_back("sh");
    request.arguments.push_back(report.string());
    request.environmentSet = {{"A", "1"}};
    request.workingDirectory = makeFolder("detached work");
    VornProcessRunner::startDetached(request);
    ::close(leaky);

    const std::string output = awaitFile(report);
    ASSERT_FALSE(output.empty()) << "the detached child wrote no report";
    // The list of descriptors ends right before parent=, so a leaked one would break this
    // beginning.
    EXPECT_TRUE(output.starts_with("0\n1\n2\nparent=")) << output;
    EXPECT_EQ(output.find("parent=" + std::to_string(::getpid()) + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("\nA=1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("VORN_TEST_INHERITED=kept\n"), std::string::npos);
    EXPECT_EQ(output.find("VORNKELO_MASTER_PASSWORD"), std::string::npos);
    EXPECT_EQ(output.find("correct horse"), std::string::npos);
    EXPECT_TRUE(output.ends_with(fs::canonical(root() / "detached work").string() + "\n")) << output;
    // The helper that started it is reaped already, and the program itself was never ours to reap.
    siginfo_t info {};
    // WNOHANG keeps the call from blocking, and WNOWAIT would leave a child it found unreaped.
    // ECHILD means that this process has no children at all, so children left over from earlier
    // tests in the same process would fail it too.
    EXPECT_EQ(::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(VornProcessRunnerTest, DetachedStartFailuresAreErrors)
{
    VornProcessRequest missing;
    missing.executable = root() / "no-such-program";
    try {
        // The child is detached, yet a failed start is still reported by the call itself, with the
        // same ENOENT that run() gives.
        VornProcessRunner::startDetached(missing);
        FAIL() << "a missing program started";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
    }

    const fs::path notExecutable = root() / "plain.txt";
    VornTestFiles::writeText(notExecutable, "echo hi\n");
    VornProcessRequest plain;
    plain.executable = notExecutable;
    EXPECT_THROW(VornProcessRunner::startDetached(plain), std::system_error);

    // The system's error names no folder: the message says which one is missing.
    VornProcessRequest badFolder = shell("exit 0");
    badFolder.workingDirectory = root() / "missing-folder";
    try {
        VornProcessRunner::startDetached(badFolder);
        FAIL() << "a program started in a missing folder";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
        EXPECT_THAT(error.what(), ::testing::HasSubstr("working folder " + (root() / "missing-folder").string()));
    }

    // Nothing would serve these once the call has returned.
    VornProcessRequest reader = shell("exit 0");
    // The callback does nothing, but its mere presence is enough for the request to be refused.
    reader.onOutput = [](VornOutputStream, std::string_view) {};
    EXPECT_THROW(VornProcessRunner::startDetached(reader), std::invalid_argument);
}
