#pragma once

#include <chrono>

#include "kelo/core/models/VaultDocument.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/core/VornRandomSource.h"

// A ready-made vault of fake but realistic developer data: every item kind, live TOTP logins, a .env bundle,
// a database, an SSH key, and one login the audit flags. Fresh identifiers and generated passwords come from
// `random`; the items' "password changed" dates from `clock`. No credential in it is real.
namespace VaultDemoFactory {

inline constexpr std::string_view vaultName = "VornKelo Developer Demo Vault";

[[nodiscard]] VaultDocument makeDemoDocument(std::chrono::system_clock::time_point now,
                                             const VornClock& clock,
                                             VornRandomSource& random);

} // namespace VaultDemoFactory
