#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vornkit/suite/VornSuiteApp.h"
#include "vornkit/suite/VornSuiteCommandEnvelope.h"
#include "vornkit/suite/VornSuiteCommandResult.h"
#include "vornkit/suite/VornSuiteNotifier.h"

// Whose tool runs, with which arguments (no shell).
struct VornSuiteCLIInvocation {
    VornSuiteApp targetApp = VornSuiteApp::vornKelo;
    std::vector<std::string> arguments;
    bool operator==(const VornSuiteCLIInvocation&) const = default;
};

// Running a sibling's command-line tool for a command: finding the tool, turning the envelope into its
// arguments, running it under a watchdog with bounded output, and summarising the run in one line. An operand
// taken from a payload or name that starts with "-" is refused, so outside text never becomes an option.
namespace VornSuiteCLIBridge {

// Standard output and error together beyond this stop the tool: it is killed and the run fails.
inline constexpr std::size_t maxOutputBytes = 1024 * 1024;
inline constexpr double minimumTimeoutSeconds = 1;
// Output is read this long after the tool itself has exited, not until a process it left behind lets go.
inline constexpr std::chrono::milliseconds outputGraceAfterExit {500};
inline constexpr double maximumTimeoutSeconds = 24 * 3600;

// Candidates: each extra folder with each tool name, then ~/.local/bin with each, then the binary locator's
// search path (resources, system folders, absolute PATH entries). The first executable regular file wins.
[[nodiscard]] std::optional<std::filesystem::path> cliExecutable(VornSuiteApp app,
                                                                 std::span<const std::filesystem::path> extraSearchDirectories);
[[nodiscard]] bool isCLIAvailable(VornSuiteApp app);

// "com.zarquelon.suite.datachanged." + the raw value lower-cased.
[[nodiscard]] std::string dataChangedNotificationName(VornSuiteApp app);
bool postDataChanged(VornSuiteNotifier& notifier, VornSuiteApp app);

[[nodiscard]] std::optional<VornSuiteCLIInvocation> invocation(const VornSuiteCommandEnvelope& envelope);
[[nodiscard]] std::string normalizeToggleAction(const std::optional<std::string>& payload);
[[nodiscard]] std::optional<std::pair<std::string, std::string>> parsePathAndSQL(const std::optional<std::string>& payload,
                                                                                 const std::optional<std::string>& targetName);

// Nothing when the kind has no invocation or the tool is missing; else the run's result.
[[nodiscard]] std::optional<VornSuiteCommandResult> runCLI(const VornSuiteCommandEnvelope& envelope,
                                                           std::span<const std::filesystem::path> extraSearchDirectories,
                                                           double timeoutSeconds);
[[nodiscard]] VornSuiteCommandResult runRawCLI(VornSuiteApp app, const std::vector<std::string>& arguments,
                                               std::span<const std::filesystem::path> extraSearchDirectories,
                                               double timeoutSeconds);
// Runs `executable`; a watchdog cancels it after max(timeout, 1 s). A run that cannot start, times out or
// floods its output gives exit code -1 and the error's text.
[[nodiscard]] VornSuiteCommandResult runExecutable(const std::filesystem::path& executable,
                                                   const std::vector<std::string>& arguments, double timeoutSeconds);

[[nodiscard]] std::string extractSummary(std::string_view stdoutText, std::string_view stderrText,
                                         std::string_view binaryName, std::int32_t exitCode);

} // namespace VornSuiteCLIBridge
