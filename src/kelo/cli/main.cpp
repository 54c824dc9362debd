#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "kelo/cli/CLIFileDescriptorInput.h"
#include "kelo/cli/CLIFileDescriptorOutput.h"
#include "kelo/cli/CLIPosixSpawnLauncher.h"
#include "kelo/cli/RunCommand.h"
#include "kelo/cli/VornKeloCLI.h"
#include "kelo/cli/VornKeloCLIContext.h"
#include "kelo/core/services/KeloApplicationIdentity.h"
#include "vornkit/core/VornSystemClock.h"
#include "vornkit/security/VornProcessHardening.h"
#include "vornkit/core/VornRandomSource.h"
#include "vornkit/core/VornSecureBuffer.h"

namespace {

// The variable is read once, before anything else can start a child, and leaves the environment at once. Its
// bytes in the initial environment block are zeroed too, so /proc/<pid>/environ no longer shows them.
std::optional<VornSecureBuffer> takeMasterPasswordFromEnvironment()
{
    const std::string name(RunCommand::masterPasswordVariable);
    std::optional<VornSecureBuffer> password;
    if (char* value = std::getenv(name.c_str())) {
        password.emplace(std::string_view(value));
        vornSecureWipe(value, std::strlen(value));
    }
    ::unsetenv(name.c_str());
    return password;
}

} // namespace

int main(int argc, char** argv)
{
    // Before any secret is read: a crash leaves no core file and no other process may read this one's memory.
    if (!VornProcessHardening::forbidCoreDumpsAndTracing()) {
        std::fputs("vornkelo: warning: the system refused to forbid core dumps and tracing; a crash may leave a core "
                   "file\n",
                   stderr);
    }
    KeloApplicationIdentity::install();
    // A reader that went away makes a write fail with EPIPE, which is reported as one line with exit code 1,
    // instead of ending the tool silently. A program started by `run` gets every signal back at its default.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    std::optional<VornSecureBuffer> environmentPassword = takeMasterPasswordFromEnvironment();

    std::vector<std::string> arguments;
    for (int index = 1; index < argc; ++index) {
        arguments.emplace_back(argv[index]);
    }

    CLIFileDescriptorInput input(STDIN_FILENO);
    // Our own buffer rather than std::cout: it keeps why a write failed, for the message execute() writes, and
    // it is wiped after use, since `get` passes secrets through it.
    CLIFileDescriptorOutput outputBuffer(STDOUT_FILENO);
    std::ostream output(&outputBuffer);
    CLIPosixSpawnLauncher launcher;
    VornKeloCLIContext context{
        .out = output,
        .err = std::cerr,
        .input = input,
        .launcher = launcher,
        .environmentPassword = std::move(environmentPassword),
        .clock = VornSystemClock::shared(),
        .random = VornSystemRandomSource::shared(),
        .outputIsTerminal = ::isatty(STDOUT_FILENO) == 1,
    };
    // Every secret lives in objects of this scope, so returning from main (never exiting from deeper down) is
    // what wipes them.
    return VornKeloCLI(context).execute(arguments);
}
