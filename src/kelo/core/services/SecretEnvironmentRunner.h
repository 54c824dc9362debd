#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/core/models/EnvEntry.h"
#include "kelo/core/services/EnvCommandRunResult.h"

class VornProcessCancellation;

// Runs one command with an env bundle's variables in its environment, never through a shell, and returns its
// exit status and its output with the secret values redacted.
namespace SSHKeyAndEnvService {

// Programs not named by an absolute path are started through this, with "--" before the command's words so
// that none of them is taken as an option of its own.
inline constexpr std::string_view environmentLauncherPath = "/usr/bin/env";
// Put in front of this process's PATH (or of `fallbackSearchPath` when it has none).
inline constexpr std::string_view searchPathPrefix = "/opt/homebrew/bin:/usr/local/bin:";
inline constexpr std::string_view fallbackSearchPath = "/usr/bin:/bin:/usr/sbin:/sbin";

// The environment laid over this process's own for the child: PATH composed as above, then every entry whose
// key is not blank (a later entry wins, an entry named PATH replaces the composed one). Throws
// SSHAndEnvError::invalidEnvironmentEntry for a key holding "=" or NUL or a value holding NUL.
[[nodiscard]] std::map<std::string, std::string> environmentOverlay(std::span<const EnvEntry> entries);

// Splits `commandLine` with tokenizeCommand and runs it in `workingDirectory`: a first word starting with "/"
// is the program itself, anything else is looked up through /usr/bin/env. Blocks until the child exits.
// `onRedactedOutput` (optional) receives the output as it arrives, redacted; a secret split between two pieces
// is held back until it can be redacted whole, and the rest is delivered before the function returns.
// Throws SSHAndEnvError::emptyCommand (nothing started) or invalidEnvironmentEntry, and passes the process
// runner's errors on unchanged: std::system_error when the program or the folder is missing,
// VornProcessError::cancelled when `cancellation` was or is set.
[[nodiscard]] EnvCommandRunResult runCommandWithInjectedEnv(
    std::string_view commandLine, const std::filesystem::path& workingDirectory, std::span<const EnvEntry> envEntries,
    std::shared_ptr<VornProcessCancellation> cancellation = nullptr,
    const std::function<void(std::string_view)>& onRedactedOutput = nullptr);

} // namespace SSHKeyAndEnvService
