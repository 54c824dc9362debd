#pragma once

#include <span>
#include <string_view>

#include "kelo/core/models/EnvEntry.h"
#include "vornkit/process/VornChildEnvironment.h"

// What an env bundle gives a child's environment, for every place that starts a program with one.
namespace BundleEnvironment {

// This process's variable that a child never inherits (KeloApplicationIdentity names it to the process layer).
inline constexpr std::string_view masterPasswordVariable = "VORNKELO_MASTER_PASSWORD";

// The bundle's variables: every entry whose key is not blank, the key exactly as stored, a later entry winning.
// An entry that no environment can hold (a key with "=" or NUL, a value with NUL) is refused, never skipped:
// throws SSHAndEnvError::invalidEnvironmentEntry naming the first such key.
[[nodiscard]] VornEnvironmentOverlay overlay(std::span<const EnvEntry> entries);

} // namespace BundleEnvironment
