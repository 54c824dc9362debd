/*
 * Runs an SSH command-line tool and returns its exit code and output. The three run functions
 * start from the same toolRequest, to which runWithInput adds standard input and
 * runAnsweringPrompts a terminal with a prepared answer. runTool then starts the program and
 * builds the Outcome. Only a failed start becomes an SSHAndEnvError; a tool that ran and reported
 * failure is seen by its exit code, which callers must check.
 */
#include "kelo/core/services/SSHToolProcess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "kelo/core/services/SSHAndEnvError.h"
#include "vornkit/process/VornProcessRunner.h"
#include "vornkit/utilities/VornUtf8.h"

namespace SSHToolProcess {
namespace {

// With no display and askpass refused, an encrypted key cannot make a tool wait for someone to type.
VornProcessRequest toolRequest(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    VornProcessRequest request;
    request.executable = program;
    request.arguments = arguments;
    request.environmentRemove = {"DISPLAY", "WAYLAND_DISPLAY", "SSH_ASKPASS"};
    request.environmentSet.set("SSH_ASKPASS_REQUIRE", "never");
    // A new session has no controlling terminal, so the tool cannot prompt on the caller's through
    // /dev/tty.
    request.grouping = VornProcessGrouping::newSession;
    request.captureFullStdout = true;
    return request;
}

// Runs the tool; a program the system cannot start is this area's error, with the system's reason.
Outcome runTool(const VornProcessRequest& request)
{
    VornProcessResult result;
    try {
        result = VornProcessRunner::run(request);
    } catch (const std::system_error& error) {
        // Only system_error is translated; other exceptions pass through unchanged.
        throw SSHAndEnvError::launchFailed(request.executable.string(), error.code().message());
    }

    Outcome outcome;
    outcome.exitCode = result.exitCode;
    outcome.standardOutput = result.stdoutString();
    const std::string_view bytes(reinterpret_cast<const char*>(result.standardError.data()),
                                 result.standardError.size());
    // Error output that is not valid UTF-8 is left out whole, and the exit code still tells of the
    // failure.
    if (VornUtf8::isValid(bytes)) {
        outcome.standardError = std::string(bytes);
    }
    return outcome;
}

} // namespace

bool isExecutableFile(const std::filesystem::path& path)
{
    struct stat info {};
    // stat follows links, so a link to a program counts. The regular-file test is needed because
    // X_OK also succeeds for a folder that may be searched.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

Outcome runWithInput(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     std::span<const std::uint8_t> input)
{
    VornProcessRequest request = toolRequest(program, arguments);
    request.standardInput = input;
    return runTool(request);
}

Outcome runAnsweringPrompts(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                            std::string_view answer, int answers)
{
    VornProcessRequest request = toolRequest(program, arguments);
    // The answer goes through the terminal and not the arguments, which other processes on the
    // system may be able to list.
    request.terminal = VornTerminalAnswers {VornSecureBuffer(answer), answers};
    return runTool(request);
}

Outcome run(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    return runTool(toolRequest(program, arguments));
}

} // namespace SSHToolProcess
