#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kelo/cli/VornKeloCLIContext.h"

// `list`: the items not in the trash, optionally of one kind, as aligned text rows or a JSON array.
namespace ListCommand {

inline constexpr std::size_t shownIdentifierLength = 8;
inline constexpr std::size_t kindColumnWidth = 11;       // "paymentCard"
inline constexpr std::size_t environmentColumnWidth = 8; // "PERSONAL"

[[nodiscard]] std::int32_t run(const VornKeloCLIContext& context, const std::vector<std::string>& args);

} // namespace ListCommand
