#pragma once

#include <string_view>

// Text checks on secrets (UTF-8) that keep every copy they make in wiping storage.
namespace VornSecretText {

// Whether the two are the same text after NFC, as VornUnicodeText::canonicallyEqual decides; the normalised
// forms it compares are wiped before it returns. Invalid UTF-8 compares by its bytes.
[[nodiscard]] bool canonicallyEqual(std::string_view a, std::string_view b);

} // namespace VornSecretText
