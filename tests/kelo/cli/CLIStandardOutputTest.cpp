/*
 * Runs the built command-line tool as a child process whose standard output cannot take data, and
 * checks its exit status and the exact text on standard error. runWithStandardOutput forks, wires
 * the three standard streams, drains standard error and reaps the child. The fixture first saves a
 * vault under the password that this helper puts in the environment, so no command has to prompt.
 * The last two tests use no child and drive CLIFileDescriptorOutput directly through a
 * std::ostream.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CLIProcessHarness.h"
#include "CLITestVault.h"
#include "SystemSources.h"
#include "VornTestEnvironment.h"
#include "kelo/cli/CLIFileDescriptorOutput.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/services/VaultStore.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

struct Finished {
    // -1 reads as neither a normal exit nor a death by signal, so a run that never started fails
    // the WIFEXITED assertions.
    int status = -1;
    std::string err;
};

// Owns one descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int get() const { return m_fd; }
    void reset()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            // Without this the destructor would close the number again after an early reset(), and
            // by then it may belong to another descriptor.
            m_fd = -1;
        }
    }

private:
    int m_fd;
};

// How the tool finds SIGPIPE when it starts: at its default, as a shell leaves it, or ignored, as a service
// manager or a script's parent can leave it (an ignored signal stays ignored across exec).
enum class PipeSignal { byDefault, ignored };

// The built tool with its standard output on `outputFd` and standard input the null device.
Finished runWithStandardOutput(const std::vector<std::string>& arguments, int outputFd,
                               PipeSignal pipeSignal = PipeSignal::ignored)
{
    const std::string binary = CLIProcessHarness::binaryPath().string();
    std::vector<std::string> argvText = {binary};
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : argvText) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::string passwordPair = std::string("VORNKELO_MASTER_PASSWORD=") + CLITestVault::password;
    std::vector<char*> envp;
    for (char** pair = environ; *pair != nullptr; ++pair) {
        // An inherited master password is left out, because with two entries of one name it is not
        // settled which one the child sees.
        if (!std::string_view(*pair).starts_with("VORNKELO_MASTER_PASSWORD=")) {
            envp.push_back(*pair);
        }
    }
    envp.push_back(passwordPair.data());
    envp.push_back(nullptr);

    int errorPipe[2] = {-1, -1};
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    Descriptor errorRead(errorPipe[0]);
    Descriptor errorWrite(errorPipe[1]);
    const Descriptor nullInput(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    struct sigaction disposition {};
    disposition.sa_handler = pipeSignal == PipeSignal::ignored ? SIG_IGN : SIG_DFL;

    // After the fork only async-signal-safe calls.
    const pid_t pid = ::fork();
    // dup2 clears close-on-exec on the copies, so the tool keeps descriptors 0 to 2 while the
    // O_CLOEXEC originals vanish at execve. A failed execve ends in status 121, which no test here
    // expects.
    if (pid == 0) {
        ::sigaction(SIGPIPE, &disposition, nullptr);
        ::dup2(nullInput.get(), STDIN_FILENO);
        ::dup2(outputFd, STDOUT_FILENO);
        ::dup2(errorWrite.get(), STDERR_FILENO);
        ::execve(binary.c_str(), argv.data(), envp.data());
        ::_exit(121);
    }
    // The parent's copy of the write end has to go first: while it is open, the read loop below
    // would not see end of file, even after the child has exited.
    errorWrite.reset();
    Finished finished;
    char buffer[4096];
    // Draining to end of file before waitpid keeps a child with more error text than a pipe holds
    // from blocking on its write while the parent waits for its exit.
    for (;;) {
        const ssize_t count = ::read(errorRead.get(), buffer, sizeof buffer);
        if (count > 0) {
            finished.err.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    ::waitpid(pid, &finished.status, 0);
    return finished;
}

class CLIStandardOutputTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        VaultStore(std::nullopt, VaultCryptoEngine::minimumKDFRounds, VaultStore::defaultMaxBackups,
                   VaultStore::Ports {systemClock(), systemRandom()})
            .saveVault(CLITestVault::document(), CLITestVault::password);
    }
};

// Each entry must succeed and print at least one byte on the fixture's vault; a command that wrote
// nothing would meet no write error, and the tests below would fail.
const std::vector<std::vector<std::string>> everyPrintingCommand = {
    {"version"},
    {"--help"},
    {"gen"},
    {"gen", "--passphrase"},
    {"get", "GitHub"},
    {"get", "GitHub", "--field", "notes"},
    {"get", "api-env", "--field", "env"},
    {"get", "GitHub", "--totp"},
    {"list"},
    {"list", "--json"},
    {"audit"},
    {"audit", "--json"},
};

TEST_F(CLIStandardOutputTest, AFullDeviceFailsEveryCommandWithOneLine)
{
    for (const std::vector<std::string>& arguments : everyPrintingCommand) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const Descriptor full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
        ASSERT_GE(full.get(), 0);
        const Finished finished = runWithStandardOutput(arguments, full.get());
        ASSERT_TRUE(WIFEXITED(finished.status)) << finished.status;
        EXPECT_EQ(WEXITSTATUS(finished.status), 1);
        EXPECT_EQ(finished.err, "vornkelo: Could not write to standard output: No space left on device.\n");
    }
}

TEST_F(CLIStandardOutputTest, AReaderThatWentAwayFailsEveryCommandWithOneLine)
{
    // Whatever SIGPIPE's disposition at start: the signal would end the tool silently with status 141.
    for (const PipeSignal pipeSignal : {PipeSignal::byDefault, PipeSignal::ignored}) {
        for (const std::vector<std::string>& arguments : everyPrintingCommand) {
            SCOPED_TRACE(testing::PrintToString(arguments) +
                         (pipeSignal == PipeSignal::ignored ? " SIGPIPE ignored" : " SIGPIPE default"));
            // Closing the read end before the tool starts makes its very first write fail with
            // EPIPE; closing it later would race with output that still fits in the pipe.
            int ends[2] = {-1, -1};
            ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
            ::close(ends[0]); // as `head -1` does once it has its line
            const Descriptor writeEnd(ends[1]);
            const Finished finished = runWithStandardOutput(arguments, writeEnd.get(), pipeSignal);
            ASSERT_TRUE(WIFEXITED(finished.status)) << finished.status;
            EXPECT_EQ(WEXITSTATUS(finished.status), 1);
            EXPECT_EQ(finished.err, "vornkelo: Could not write to standard output: Broken pipe.\n");
        }
    }
}

TEST_F(CLIStandardOutputTest, AFailureOfItsOwnKeepsItsExitCodeAndLine)
{
    // Nothing reaches standard output, so there is no write failure to add.
    const Descriptor full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    const Finished finished = runWithStandardOutput({"get", "GitHub", "--field", "bogus"}, full.get());
    ASSERT_TRUE(WIFEXITED(finished.status));
    EXPECT_EQ(WEXITSTATUS(finished.status), 2);
    EXPECT_EQ(finished.err, "vornkelo: Unknown field 'bogus'. Valid: password, username, url, totp, env, notes, or "
                            "a custom field / env key name.\n");
}

TEST(CLIFileDescriptorOutputTest, KeepsTheFirstErrorAndDropsEverythingAfterIt)
{
    const Descriptor full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    CLIFileDescriptorOutput buffer(full.get());
    std::ostream out(&buffer);
    // More than the buffer holds: the write happens before any flush.
    out << std::string(CLIFileDescriptorOutput::bufferBytes + 1, 'x');
    EXPECT_TRUE(out.bad());
    ASSERT_TRUE(buffer.failure().has_value());
    EXPECT_EQ(*buffer.failure(), std::errc::no_space_on_device);
    // A stream whose bad bit is set ignores further output. Clearing it lets the next text reach
    // the buffer again, so the second bad() comes from the buffer and not from leftover stream
    // state.
    out.clear();
    out << "more" << std::flush;
    EXPECT_TRUE(out.bad());
}

TEST(CLIFileDescriptorOutputTest, WaitsForRoomOnANonBlockingPipe)
{
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    Descriptor readEnd(ends[0]);
    Descriptor writeEnd(ends[1]);
    // Only the write end is non-blocking; the two ends have separate status flags, so the reader
    // thread still blocks until data or end of file.
    ASSERT_EQ(::fcntl(writeEnd.get(), F_SETFL, O_NONBLOCK), 0);

    // Far more than a pipe holds, read slowly, so writes meet a full pipe again and again.
    std::string sent;
    // Counting text ("0,1,2,...") differs from place to place, so a lost, repeated or swapped
    // chunk shows in the final comparison.
    for (int index = 0; sent.size() < 1024 * 1024; ++index) {
        sent += std::to_string(index) + ',';
    }
    std::string received;
    std::thread reader([&] {
        char chunk[8192];
        for (;;) {
            const ssize_t count = ::read(readEnd.get(), chunk, sizeof chunk);
            if (count <= 0) {
                return;
            }
            received.append(chunk, static_cast<std::size_t>(count));
            std::this_thread::sleep_for(100us);
        }
    });
    {
        CLIFileDescriptorOutput buffer(writeEnd.get());
        std::ostream out(&buffer);
        out << sent << std::flush;
        EXPECT_TRUE(out.good());
        EXPECT_FALSE(buffer.failure().has_value());
    }
    // Closing the last write end gives the reader its end of file; joining first would wait
    // forever. After the join, received can be read without a lock.
    writeEnd.reset();
    reader.join();
    EXPECT_EQ(received, sent);
}

} // namespace
