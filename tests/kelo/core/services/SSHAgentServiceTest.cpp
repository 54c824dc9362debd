/*
 * Checks the ssh-add listing parser on fixed text, then loads and lists keys against a real
 * ssh-agent that the fixture starts. Loader and lister both find the agent through SSH_AUTH_SOCK,
 * which is shared by the whole process, so the fixture saves it in SetUp, startAgent() points it
 * at a private socket, and TearDown stops the agent and puts the old value back. Tests that need a
 * working agent call startAgent() before they load a key. The failure tests instead unset the
 * variable, aim it at a missing or dead socket, or pass another program in place of ssh-add.
 */
#include "kelo/core/services/SSHKeyAndEnvServiceAgent.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"
#include "kelo/core/services/SSHAndEnvError.h"
#include "kelo/core/services/SSHKeyAndEnvServiceKeyGeneration.h"

extern char** environ;

namespace {

using namespace SSHKeyAndEnvService;

TEST(SSHAddListParserTest, ReadsEachListingLine)
{
    // Nine lines go in and four identities come out. Both "no identities" notices, the line whose
    // size is not a number, the size without a fingerprint and the blank line are dropped without
    // an error.
    const std::string output =
        "256 SHA256:abc laptop (ED25519)\n"
        "4096 SHA256:def  my key (work) (RSA)\r\n"
        "256 SHA256:ghi\n"
        "+128 SHA256:jkl note without type\n"
        "The agent has no identities.\n"
        "NO IDENTITIES here\n"
        "abc SHA256:zzz skipped (ED25519)\n"
        "512\n"
        "\n";
    const std::vector<SSHAgentIdentity> identities = parseSSHAddListOutput(output);
    ASSERT_EQ(identities.size(), 4U);
    EXPECT_EQ(identities[0], (SSHAgentIdentity{256, "SHA256:abc", "laptop", "ED25519"}));
    // Only the last parenthesised group is taken as the type, so "(work)" stays in the comment.
    // The doubled blank and the carriage return are trimmed away.
    EXPECT_EQ(identities[1], (SSHAgentIdentity{4096, "SHA256:def", "my key (work)", "RSA"}));
    // With no type in parentheses the type falls back to "SSH".
    EXPECT_EQ(identities[2], (SSHAgentIdentity{256, "SHA256:ghi", "", "SSH"}));
    EXPECT_EQ(identities[3], (SSHAgentIdentity{128, "SHA256:jkl", "note without type", "SSH"}));
    // The id joins fingerprint and comment, so one key listed under two comments gets two ids.
    EXPECT_EQ(identities[0].id(), "SHA256:abc-laptop");
}

// Environment changes that last one test.
class AgentEnvironment : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        if (const char* socket = std::getenv("SSH_AUTH_SOCK")) {
            m_savedSocket = socket;
        }
    }
    void TearDown() override
    {
        // Zero means that no agent was started. The guard matters, because kill(0, ...) would
        // signal the whole process group of the test run.
        if (m_agent > 0) {
            ::kill(m_agent, SIGTERM);
            // Waiting reaps the child, so no zombie is left and the agent has exited before the
            // base class tears down.
            int status = 0;
            ::waitpid(m_agent, &status, 0);
        }
        if (m_savedSocket) {
            ::setenv("SSH_AUTH_SOCK", m_savedSocket->c_str(), 1);
        } else {
            ::unsetenv("SSH_AUTH_SOCK");
        }
        VornTempHomeTest::TearDown();
    }

    // Starts a private ssh-agent in the foreground on a socket of the test's own.
    void startAgent()
    {
        const std::filesystem::path socket = root() / "agent.sock";
        // With -D the agent does not fork away, so the pid from posix_spawn is the agent itself
        // and TearDown can stop it.
        std::vector<std::string> words = {"ssh-agent", "-D", "-a", socket.string()};
        // These pointers lead into the strings of `words`, which must stay unchanged until
        // posix_spawn has returned.
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        // The agent prints shell commands for its environment on standard output; sending
        // descriptor 1 to /dev/null keeps them out of the test log.
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ASSERT_EQ(::posix_spawn(&m_agent, "/usr/bin/ssh-agent", &actions, nullptr, argv.data(), environ), 0);
        ::posix_spawn_file_actions_destroy(&actions);
        // posix_spawn returns before the agent has made its socket, so the file is polled for, at
        // most ten seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(std::filesystem::exists(socket));
        ::setenv("SSH_AUTH_SOCK", socket.c_str(), 1);
    }

    // Fails when the action throws nothing or throws the wrong case. An exception of another type
    // is not caught here and reaches gtest as a failure.
    static void expectCase(const std::function<void()>& action, SSHAndEnvError::Case expected)
    {
        try {
            action();
            ADD_FAILURE() << "no error";
        } catch (const SSHAndEnvError& error) {
            EXPECT_EQ(error.errorCase(), expected) << error.what();
        }
    }

private:
    pid_t m_agent = 0;
    // Empty when the variable was not set at all, in which case TearDown unsets it instead of
    // setting an empty value.
    std::optional<std::string> m_savedSocket;
};

TEST_F(AgentEnvironment, LoadedKeyIsListedByTheAgent)
{
    startAgent();
    // A fresh agent holds nothing, so the single identity found later must come from this load.
    EXPECT_TRUE(listAgentIdentities().empty());
    const GeneratedSSHKeyPair pair = generateSSHKeyPair(SSHKeyType::ed25519, "agent test", "");
    // Without its final line feed: one is added.
    std::string pem = pair.privateKeyPEM;
    pem.pop_back();
    loadKeyIntoSSHAgent(pem, 3600);

    const std::vector<SSHAgentIdentity> identities = listAgentIdentities();
    ASSERT_EQ(identities.size(), 1U);
    EXPECT_EQ(identities[0], (SSHAgentIdentity{256, pair.fingerprintSHA256, "agent test", "ED25519"}));
}

TEST_F(AgentEnvironment, KeyLeavesTheAgentWhenItsLifetimeEnds)
{
    startAgent();
    const GeneratedSSHKeyPair pair = generateSSHKeyPair(SSHKeyType::ed25519, "short", "");
    loadKeyIntoSSHAgent(pair.privateKeyPEM, 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // The loop ends on an empty list or at the deadline; the check after it decides which one
    // happened.
    while (!listAgentIdentities().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(listAgentIdentities().empty());
}

TEST_F(AgentEnvironment, KeyWithoutLifetimeStays)
{
    startAgent();
    const GeneratedSSHKeyPair pair = generateSSHKeyPair(SSHKeyType::ed25519, "forever", "");
    // A lifetime of 0 means no limit, not a key that expires at once.
    loadKeyIntoSSHAgent(pair.privateKeyPEM, 0);
    EXPECT_EQ(listAgentIdentities().size(), 1U);
}

TEST_F(AgentEnvironment, BadOrEncryptedKeysFailWithoutWaiting)
{
    startAgent();
    expectCase([] { loadKeyIntoSSHAgent("not a key", 3600); }, SSHAndEnvError::Case::operationFailed);
    const GeneratedSSHKeyPair encrypted = generateSSHKeyPair(SSHKeyType::ed25519, "enc", "a passphrase");
    // No terminal and askpass refused: ssh-add cannot ask, so it fails instead of hanging, and says why.
    expectCase([&] { loadKeyIntoSSHAgent(encrypted.privateKeyPEM, 3600); }, SSHAndEnvError::Case::keyNeedsPassphrase);
    // expectCase compares only the case, so the load is repeated to look at the text. The prompt
    // of ssh-add, which begins with "Enter", must not leak into it.
    try {
        loadKeyIntoSSHAgent(encrypted.privateKeyPEM, 3600);
    } catch (const SSHAndEnvError& error) {
        EXPECT_NE(error.description().find("passphrase"), std::string::npos) << error.description();
        EXPECT_EQ(error.description().find("Enter"), std::string::npos) << error.description();
    }
    EXPECT_TRUE(listAgentIdentities().empty());
}

TEST_F(AgentEnvironment, NoAgentIsReportedAsUnavailable)
{
    const GeneratedSSHKeyPair pair = generateSSHKeyPair(SSHKeyType::ed25519, "c", "");

    ::unsetenv("SSH_AUTH_SOCK");
    expectCase([&] { loadKeyIntoSSHAgent(pair.privateKeyPEM, 3600); }, SSHAndEnvError::Case::sshAgentUnavailable);
    // Listing without an agent gives an empty list, while loading throws.
    EXPECT_TRUE(listAgentIdentities().empty());

    ::setenv("SSH_AUTH_SOCK", (root() / "gone.sock").c_str(), 1);
    expectCase([&] { loadKeyIntoSSHAgent(pair.privateKeyPEM, 3600); }, SSHAndEnvError::Case::sshAgentUnavailable);
    EXPECT_TRUE(listAgentIdentities().empty());

    // A socket file whose agent has died: connecting is refused.
    const std::filesystem::path stale = root() / "stale.sock";
    // bind() creates the socket file and close() leaves it on disk. As nobody listens on it, this
    // is the state a dead agent leaves behind.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The address was zeroed above, so copying one byte less than the field holds keeps a final
    // NUL.
    std::strncpy(address.sun_path, stale.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ::setenv("SSH_AUTH_SOCK", stale.c_str(), 1);
    expectCase([&] { loadKeyIntoSSHAgent(pair.privateKeyPEM, 3600); }, SSHAndEnvError::Case::sshAgentUnavailable);
    EXPECT_TRUE(listAgentIdentities().empty());
}

TEST_F(AgentEnvironment, MissingSSHAddIsReported)
{
    expectCase([&] { loadKeyIntoSSHAgent("key", 1, root() / "no-ssh-add"); }, SSHAndEnvError::Case::sshAddUnavailable);
    EXPECT_TRUE(listAgentIdentities(root() / "no-ssh-add").empty());
}

TEST_F(AgentEnvironment, SSHAddWithoutMessageGivesItsStatus)
{
    const std::filesystem::path script = root() / "fake-ssh-add";
    // The script reads all its input first, so writing the key succeeds and the exit status is the
    // only sign of failure.
    VornTestFiles::writeText(script, "#!/bin/sh\ncat > /dev/null\nexit 4\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    try {
        loadKeyIntoSSHAgent("key", 5, script);
        ADD_FAILURE() << "no error";
    } catch (const SSHAndEnvError& error) {
        EXPECT_EQ(error.description(), "ssh-add exited with status 4");
    }
}

TEST_F(AgentEnvironment, ToolThatLeavesBeforeReadingTheKeyDoesNotKillUs)
{
    // Exits without reading: the write meets a closed pipe (EPIPE), which must not raise SIGPIPE here.
    const std::filesystem::path script = root() / "early-exit";
    VornTestFiles::writeText(script, "#!/bin/sh\necho 'Could not open a connection to your authentication agent.' >&2\nexit 2\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // 1 << 20 is 1,048,576 bytes, more than a pipe buffers by default, so the write cannot finish
    // before the script has gone. The error must still follow from what the script printed.
    const std::string bigKey(1 << 20, 'k');
    expectCase([&] { loadKeyIntoSSHAgent(bigKey, 5, script); }, SSHAndEnvError::Case::sshAgentUnavailable);
}

} // namespace
