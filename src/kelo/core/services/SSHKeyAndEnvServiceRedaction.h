#pragma once

#include <span>
#include <string>
#include <string_view>

#include "kelo/core/models/EnvEntry.h"

namespace SSHKeyAndEnvService {

// The text with every secret value of `entries` replaced by its marker; the empty text comes back unchanged.
[[nodiscard]] std::string redactSecrets(std::string_view text, std::span<const EnvEntry> entries);

} // namespace SSHKeyAndEnvService
