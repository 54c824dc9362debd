#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kelo/cli/VornKeloCLIContext.h"

// `get`: one field of one item not in the trash (the main secret by default, a live TOTP code, a custom field
// or an env value) printed for a shell to capture.
namespace GetCommand {

inline constexpr const char* defaultField = "password";

[[nodiscard]] std::int32_t run(const VornKeloCLIContext& context, const std::vector<std::string>& args);

} // namespace GetCommand
