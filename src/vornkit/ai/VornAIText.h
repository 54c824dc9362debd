#pragma once

#include <string>
#include <string_view>

// Trimming as the AI subsystem applies it to keys, tokens, names and texts: Unicode white space and line
// breaks at both ends.
namespace VornAIText {

[[nodiscard]] std::string trimmed(std::string_view text);
[[nodiscard]] std::string lowercased(std::string_view text);
// Case-insensitive equality (Unicode simple case folding).
[[nodiscard]] bool equalsIgnoringCase(std::string_view a, std::string_view b);

} // namespace VornAIText
