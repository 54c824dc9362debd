#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/cli/CLIProcessLauncher.h"
#include "kelo/cli/VornKeloCLIContext.h"
#include "kelo/core/services/BundleEnvironment.h"

// `run`: starts a program with the entries of a .env bundle in its environment (BundleEnvironment::overlay: an
// entry no environment can hold is refused), never through a shell, sharing the tool's output streams, and ends
// with the program's status. The tool's own VORNKELO_MASTER_PASSWORD is never inherited; a bundle may give one.
namespace RunCommand {

// Programs not named by an absolute path are found by env on the PATH of the child's environment.
inline constexpr std::string_view environmentLauncher = "/usr/bin/env";
inline constexpr std::string_view masterPasswordVariable = BundleEnvironment::masterPasswordVariable;

[[nodiscard]] std::int32_t run(const VornKeloCLIContext& context, const std::vector<std::string>& args,
                               const std::vector<std::string>& commandArgs);

// The executable and argument vector for the command words: an absolute first word is the program itself;
// anything else goes to env after "--", so that no word is taken as one of env's own options.
[[nodiscard]] CLIProcessLauncher::Request commandRequest(const std::vector<std::string>& commandArgs);

} // namespace RunCommand
