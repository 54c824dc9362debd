#pragma once

#include <cstdint>

// Every exit code the tool itself chooses. `run` otherwise hands back its child's status unchanged.
namespace CLIExitCode {

inline constexpr std::int32_t success = 0;
// The vault could not be opened, or the item, bundle or TOTP setup asked for is not there.
inline constexpr std::int32_t failure = 1;
// The words themselves are wrong: unknown command, kind or field, missing query, bundle or command.
inline constexpr std::int32_t usage = 2;
// `run` could not start its program.
inline constexpr std::int32_t launchFailure = 127;
// A child ended by a signal reports this plus the signal number, as shells do.
inline constexpr std::int32_t signalBase = 128;

} // namespace CLIExitCode
