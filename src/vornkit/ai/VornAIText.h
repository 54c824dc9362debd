#pragma once

#include <string>
#include <string_view>

#include "vornkit/core/VornSecureBuffer.h"

// Trimming as the AI subsystem applies it to keys, tokens, names and texts: Unicode white space and line
// breaks at both ends.
namespace VornAIText {

[[nodiscard]] std::string trimmed(std::string_view text);
// A key or token trimmed the same way, copied only into a wiping buffer.
[[nodiscard]] VornSecureBuffer trimmedSecret(std::string_view text);
[[nodiscard]] std::string lowercased(std::string_view text);
// Case-insensitive equality (Unicode simple case folding).
[[nodiscard]] bool equalsIgnoringCase(std::string_view a, std::string_view b);

} // namespace VornAIText
