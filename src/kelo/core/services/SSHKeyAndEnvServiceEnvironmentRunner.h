#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/core/models/EnvEntry.h"
#include "kelo/core/services/EnvCommandRunResult.h"
#include "vornkit/process/VornChildEnvironment.h"
#include "vornkit/process/VornProcessRequest.h"

class VornProcessCancellation;

// Runs one command with an env bundle's variables in its environment, never through a shell, and returns its
// exit status and its output with the secret values redacted.
namespace SSHKeyAndEnvService {

// Programs not named by an absolute path are started through this, with "--" before the command's words so
// that none of them is taken as an option of its own.
inline constexpr std::string_view environmentLauncherPath = "/usr/bin/env";
// Put in front of this process's PATH (or of `fallbackSearchPath` when it has none).
inline constexpr std::string_view searchPathPrefix = "/usr/local/bin:";
inline constexpr std::string_view fallbackSearchPath = "/usr/bin:/bin:/usr/sbin:/sbin";
// A run keeps the last this many bytes of standard output and of standard error, however much the child writes.
inline constexpr std::size_t maxStdoutBytes = 1024 * 1024;
inline constexpr std::size_t maxStderrBytes = 32768;
// Output is read this long after the command itself has exited, not until a process it left in the background
// lets go of the pipes.
inline constexpr std::chrono::milliseconds outputGraceAfterExit{500};

// The environment laid over this process's own for the child: the bundle's variables (BundleEnvironment::overlay,
// which refuses an entry no environment can hold), and PATH composed as above unless the bundle names one.
[[nodiscard]] VornEnvironmentOverlay environmentOverlay(std::span<const EnvEntry> entries);

// Receives redacted output as it arrives, with the stream it came from.
using RedactedOutputHandler = std::function<void(VornOutputStream stream, std::string_view text)>;
// The monotonic time a run's duration is measured with.
using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

// Splits `commandLine` with tokenizeCommand and runs it in `workingDirectory`: a first word starting with "/"
// is the program itself, anything else is looked up through /usr/bin/env. Blocks until the child exits and its
// output has been read (at most `outputGraceAfterExit` past its exit).
// `onRedactedOutput` (optional) receives the output as it arrives, redacted, each stream through a redactor of
// its own; a secret split between two pieces of a stream is held back until it can be redacted whole, and the
// rest is delivered before the function returns. The result keeps the last `stdoutLimit` bytes of standard output
// (and says how many it left out) and the last `maxStderrBytes` of standard error.
// Throws SSHAndEnvError::emptyCommand (nothing started), invalidEnvironmentEntry, or launchFailed naming the
// command's first word with the system's reason when the program or the folder is missing; and
// VornProcessError::cancelled when `cancellation` was or is set. `steadyNow` is read before the start and after the
// end; the result's duration is the difference.
[[nodiscard]] EnvCommandRunResult runCommandWithInjectedEnv(
    std::string_view commandLine, const std::filesystem::path& workingDirectory, std::span<const EnvEntry> envEntries,
    std::shared_ptr<VornProcessCancellation> cancellation = nullptr,
    const RedactedOutputHandler& onRedactedOutput = nullptr, std::size_t stdoutLimit = maxStdoutBytes,
    const SteadyNow& steadyNow = &std::chrono::steady_clock::now);

} // namespace SSHKeyAndEnvService
