/*
 * Makes key generation, agent loading and the environment runner start something that cannot
 * start, and expects the same launchFailed error from each. A table pairs each call with the
 * program the error must name, and one loop checks case, payload and detail.
 */
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"
#include "kelo/core/services/SSHAndEnvError.h"
#include "kelo/core/services/SSHKeyAndEnvServiceAgent.h"
#include "kelo/core/services/SSHKeyAndEnvServiceEnvironmentRunner.h"
#include "kelo/core/services/SSHKeyAndEnvServiceKeyGeneration.h"

// A program the system refuses to start reaches the SSH studio and the environment runner as their own error,
// naming the program and keeping the system's reason.
namespace {

namespace fs = std::filesystem;
using namespace SSHKeyAndEnvService;

class SSHAndEnvLaunchFailureTest : public VornTempHomeTest {};

TEST_F(SSHAndEnvLaunchFailureTest, EveryEdgeReportsTheProgramAndTheSystemsReason)
{
    // Executable as a file, but its interpreter is missing: the start itself fails.
    const fs::path brokenTool = root() / "broken-tool";
    VornTestFiles::writeText(brokenTool, "#!/no/such/interpreter\n");
    // Without the execute bit the start would fail with EACCES, and the detail checked below would
    // not match.
    ASSERT_EQ(::chmod(brokenTool.c_str(), 0755), 0);
    const fs::path work = makeFolder("work");

    struct Case {
        const char* name;
        std::function<void()> act;
        std::string program;
    };
    // Key generation appears with and without a passphrase. The payload is the program alone, so
    // "--flag" is not part of it. In the last row it is the folder that is missing, yet the error
    // still names "true".
    const std::vector<Case> cases = {
        {"key generation", [&] { (void)generateSSHKeyPair(SSHKeyType::ed25519, "c", "", brokenTool); },
         brokenTool.string()},
        {"key generation answering the passphrase prompts",
         [&] { (void)generateSSHKeyPair(SSHKeyType::ed25519, "c", "secret phrase", brokenTool); }, brokenTool.string()},
        {"loading a key into the agent", [&] { loadKeyIntoSSHAgent("KEY", std::nullopt, brokenTool); },
         brokenTool.string()},
        {"environment runner, missing program",
         [&] { (void)runCommandWithInjectedEnv("/no/such/program --flag", work, {}); }, "/no/such/program"},
        {"environment runner, missing working folder",
         [&] { (void)runCommandWithInjectedEnv("true", root() / "missing", {}); }, "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.act();
            ADD_FAILURE() << "no error";
        } catch (const SSHAndEnvError& error) {
            EXPECT_EQ(error.errorCase(), SSHAndEnvError::Case::launchFailed);
            EXPECT_EQ(error.payload(), c.program);
            // Each row fails with ENOENT; asking the library for its message avoids fixing the
            // platform's wording here.
            EXPECT_EQ(error.detail(), std::generic_category().message(ENOENT));
        }
    }
}

} // namespace
