/*
 * Runs the built tool on a pseudo-terminal and checks what a user would see, that echo is off
 * while the password is typed, and that it is back on after the tool ends, even by a signal.
 * TerminalSession starts the child in its constructor, gathers the terminal output into one string
 * and reaps the child in finish(). Most tests wait for the prompt, then for echo to go off, then
 * type, and call finish() before they compare the output. The child's environment lacks the master
 * password variable, so the tool has to ask.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CLIProcessHarness.h"
#include "CLITestVault.h"
#include "SystemSources.h"
#include "VornTestEnvironment.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/services/VaultStore.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Upper limit for each wait, not a delay: the loops return as soon as their condition holds.
constexpr auto patience = 20s;
const std::string prompt = "Master password for default.vornvault: ";

// The tool on the slave side of a pseudo-terminal that is its controlling terminal and all three standard
// streams. The test keeps a slave descriptor of its own, so the terminal's attributes stay readable after the
// tool exits.
class TerminalSession {
public:
    explicit TerminalSession(const std::vector<std::string>& arguments)
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        const std::string slaveName = ::ptsname(m_master);
        m_slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_slave < 0) {
            throw std::runtime_error("no pseudo-terminal slave");
        }

        // Everything the child needs is built before the fork: after it only async-signal-safe calls.
        const std::string binary = CLIProcessHarness::binaryPath().string();
        std::vector<std::string> argvText = {binary};
        argvText.insert(argvText.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : argvText) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (char** pair = environ; *pair != nullptr; ++pair) {
            if (!std::string_view(*pair).starts_with("VORNKELO_MASTER_PASSWORD=")) {
                envp.push_back(*pair);
            }
        }
        envp.push_back(nullptr);

        m_pid = ::fork();
        // setsid leaves the child without a controlling terminal, which is what lets the plain
        // open below acquire this one. Without it a typed Ctrl-C would not become SIGINT for the
        // tool. Status 120 means the terminal did not open, 121 that execve failed.
        if (m_pid == 0) {
            ::setsid();
            const int terminal = ::open(slaveName.c_str(), O_RDWR); // becomes the controlling terminal
            if (terminal < 0) {
                ::_exit(120);
            }
            ::dup2(terminal, 0);
            ::dup2(terminal, 1);
            ::dup2(terminal, 2);
            ::execve(binary.c_str(), argv.data(), envp.data());
            ::_exit(121);
        }
    }

    ~TerminalSession()
    {
        // After finish() has reaped the child, its pid may belong to another process, so only an
        // unreaped child is killed.
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        ::close(m_master);
        ::close(m_slave);
    }

    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    [[nodiscard]] bool echoIsOn() const
    {
        struct termios attributes {};
        // Echo is a setting of the terminal, not of one descriptor, so the slave descriptor held
        // here shows what the tool changed.
        EXPECT_EQ(::tcgetattr(m_slave, &attributes), 0);
        return (attributes.c_lflag & ECHO) != 0;
    }

    // Reads until `text` has appeared in the output (carriage returns dropped).
    bool waitForOutput(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        // The search covers the whole output so far, so text that was already read matches at
        // once.
        while (m_output.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || !readSome(100)) {
                return m_output.find(text) != std::string::npos;
            }
        }
        return true;
    }

    // Seeing the prompt does not prove that echo is off. Tests wait here before they type a
    // password, because the terminal echoes input by the setting in force when it arrives.
    bool waitForEcho(bool on) const
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (echoIsOn() != on) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    // Bytes written to the master arrive as if typed on a keyboard, so a line feed ends the line
    // the tool is reading.
    void type(const std::string& text) const
    {
        ASSERT_EQ(::write(m_master, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    void signal(int signalNumber) const { ::kill(m_pid, signalNumber); }

    // Reads the rest of the output and waits for the tool to end; its wait status.
    int finish()
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            // Polling for the exit alternates with reading, so a tool blocked on a full terminal
            // buffer can go on and end.
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            readSome(20);
            if (done == m_pid) {
                // Set before the drain: the slave held by this object stays open, so no hang-up
                // ends the reading. With the flag set, readSome returns false on the first 20 ms
                // without data; otherwise the loop below would not end.
                m_exited = true;
                while (readSome(20)) {
                }
                return status;
            }
        }
        ADD_FAILURE() << "the tool did not finish";
        return -1;
    }

    [[nodiscard]] const std::string& output() const { return m_output; }

private:
    // True means that reading may go on, not that data came: a timeout also returns true until
    // finish() has reaped the tool.
    bool readSome(int timeoutMs)
    {
        struct pollfd wait {m_master, POLLIN, 0};
        if (::poll(&wait, 1, timeoutMs) <= 0 || (wait.revents & POLLIN) == 0) {
            return (wait.revents & (POLLHUP | POLLERR)) == 0 && !m_exited;
        }
        char buffer[4096];
        const ssize_t count = ::read(m_master, buffer, sizeof buffer);
        if (count <= 0) {
            return false;
        }
        for (ssize_t index = 0; index < count; ++index) {
            // The terminal turns the tool's "\n" into "\r\n"; dropping "\r" lets tests compare
            // with plain line feeds.
            if (buffer[index] != '\r') {
                m_output += buffer[index];
            }
        }
        return true;
    }

    int m_master = -1;
    int m_slave = -1;
    pid_t m_pid = -1;
    bool m_exited = false;
    std::string m_output;
};

class CLITerminalPromptTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        VaultStore(std::nullopt, VaultCryptoEngine::minimumKDFRounds, VaultStore::defaultMaxBackups,
                   VaultStore::Ports {systemClock(), systemRandom()})
            .saveVault(CLITestVault::document(), CLITestVault::password);
    }
};

TEST_F(CLITerminalPromptTest, PromptsOnTheTerminalWithEchoOffAndRestoresIt)
{
    // Compared again at the end: reading one field must leave the files under the test root as
    // they were.
    const CLIProcessHarness::TreeSnapshot before = CLIProcessHarness::snapshot(root());
    TerminalSession session({"get", "GitHub", "--field", "username"});
    ASSERT_TRUE(session.echoIsOn());
    ASSERT_TRUE(session.waitForOutput(prompt)) << session.output();
    ASSERT_TRUE(session.waitForEcho(false)) << "echo stayed on while the prompt waited";
    session.type(std::string(CLITestVault::password) + "\n");
    const int status = session.finish();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The prompt, the line feed written after the hidden line, then the result; the password never shows.
    EXPECT_EQ(session.output(), prompt + "\nocto\n");
    EXPECT_TRUE(session.echoIsOn());
    EXPECT_EQ(before, CLIProcessHarness::snapshot(root()));
}

TEST_F(CLITerminalPromptTest, PasswordFromAStandardInputThatIsATerminalIsOneHiddenLine)
{
    TerminalSession session({"get", "GitHub", "--field", "username", "--password-stdin"});
    ASSERT_TRUE(session.waitForOutput(prompt)) << session.output();
    ASSERT_TRUE(session.waitForEcho(false)) << "echo stayed on while the password was read";
    // Enter ends the password; no end of input (Ctrl-D) is needed.
    session.type(std::string(CLITestVault::password) + "\n");
    const int status = session.finish();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // As at the prompt: the prompt, the line feed after the hidden line, the result; the password never shows.
    EXPECT_EQ(session.output(), prompt + "\nocto\n");
    EXPECT_TRUE(session.echoIsOn());
}

TEST_F(CLITerminalPromptTest, ValuesShownOnTheTerminalSpellOutTheirControlCharacters)
{
    // Saves over the fixture's vault with one that also holds the hostile item, before any session
    // starts.
    VaultStore(std::nullopt, VaultCryptoEngine::minimumKDFRounds, VaultStore::defaultMaxBackups,
               VaultStore::Ports {systemClock(), systemRandom()})
        .saveVault(CLITestVault::withHostileItem(), CLITestVault::password);
    struct Case {
        const char* field;
        std::string shown; // carriage returns are dropped from the terminal's output
    };
    // The password is ten bytes: "pw", ESC, "[2J", NUL, "end". ESC must show as the four
    // characters \x1b and NUL as \x00, while the line feed and tab in the notes pass unchanged.
    const std::vector<Case> cases = {
        {"password", "pw\\x1b[2J\\x00end\n"},
        {"notes", "line1\nline2\tcol\\x1b[A\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // The query is the first eight digits of hostileId in lower case.
        TerminalSession session({"get", "9c0d1e2f", "--field", c.field});
        ASSERT_TRUE(session.waitForOutput(prompt)) << session.output();
        ASSERT_TRUE(session.waitForEcho(false));
        session.type(std::string(CLITestVault::password) + "\n");
        const int status = session.finish();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(session.output(), prompt + "\n" + c.shown);
    }
}

TEST_F(CLITerminalPromptTest, ThePromptSpellsOutControlCharactersInTheVaultName)
{
    const fs::path strange = root() / "odd\x1b[8mname.vornvault";
    fs::copy_file(VaultStore(std::nullopt, VaultCryptoEngine::minimumKDFRounds, VaultStore::defaultMaxBackups,
                             VaultStore::Ports {systemClock(), systemRandom()}).defaultVaultURL(), strange);
    TerminalSession session({"list", "--vault", strange.string()});
    // The prompt constant names the default vault, so only the colon and space that end the prompt
    // are awaited here.
    ASSERT_TRUE(session.waitForOutput(": ")) << session.output();
    session.type("\n");
    session.finish();
    EXPECT_TRUE(session.output().starts_with("Master password for odd\\x1b[8mname.vornvault: ")) << session.output();
}

TEST_F(CLITerminalPromptTest, AnEmptyLineIsNoPassword)
{
    TerminalSession session({"list"});
    ASSERT_TRUE(session.waitForOutput(prompt));
    ASSERT_TRUE(session.waitForEcho(false));
    session.type("\n");
    const int status = session.finish();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(session.output(), prompt + "\nvornkelo: Master password is required. Use interactive TTY, "
                                         "--password-stdin, or VORNKELO_MASTER_PASSWORD.\n");
    EXPECT_TRUE(session.echoIsOn());
}

TEST_F(CLITerminalPromptTest, InterruptAtThePromptRestoresEcho)
{
    struct Case {
        const char* name;
        int signalNumber;
        bool typed; // Ctrl-C typed on the terminal rather than sent with kill
    };
    // Ctrl-C is byte 3 typed at the terminal, which signals the foreground process group; SIGTERM
    // goes straight to the pid. Echo must come back after both.
    for (const Case& c : {Case{"Ctrl-C", SIGINT, true}, Case{"SIGTERM", SIGTERM, false}}) {
        SCOPED_TRACE(c.name);
        TerminalSession session({"list"});
        ASSERT_TRUE(session.waitForOutput(prompt));
        ASSERT_TRUE(session.waitForEcho(false));
        if (c.typed) {
            session.type("\x03");
        } else {
            session.signal(c.signalNumber);
        }
        const int status = session.finish();
        // The tool must die from the signal itself: an ordinary exit with status 130 after SIGINT
        // would not pass.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.signalNumber);
        EXPECT_TRUE(session.echoIsOn()) << "the interrupted prompt left echo off";
    }
}

} // namespace
