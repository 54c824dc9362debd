#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

// Small text helpers of the tool's output.
namespace CLIText {

// `text` followed by spaces up to `width` bytes (the padded texts are ASCII).
[[nodiscard]] std::string paddedRight(std::string_view text, std::size_t width);
// Two-space indented JSON with sorted keys, UTF-8 kept as is; nothing when a text is not valid UTF-8.
[[nodiscard]] std::optional<std::string> prettyJSON(const nlohmann::json& value);
// A decimal integer: an optional "+" or "-", then digits only, within the signed 64-bit range.
[[nodiscard]] std::optional<std::int64_t> parseInteger(std::string_view text);

} // namespace CLIText
