#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kelo/cli/VornKeloCLIContext.h"

// `audit`: the Didezoriro health report of the vault (no workspace scan) as seven text lines or one JSON object.
namespace AuditCommand {

inline constexpr std::int64_t staleThresholdDays = 180;

[[nodiscard]] std::int32_t run(const VornKeloCLIContext& context, const std::vector<std::string>& args);

} // namespace AuditCommand
