#pragma once

#include <string>
#include <string_view>

// Removes credentials from a log message before it is stored or shown anywhere.
namespace VornLogRedaction {

// Applies, in this order, each to the result of the one before:
// 1. "Bearer <8 or more of A-Z a-z 0-9 . _ ->" keeps the word and the blanks, the credential becomes
//    "[REDACTED]";
// 2. secret keys "sk-" + 10 or more of A-Z a-z 0-9 _ - become "[REDACTED_KEY]";
// 3. Google API keys "AIza" + 16 or more of the same become "[REDACTED_KEY]";
// 4. "apikey", "api_key", "api-key", "token", "secret" or "password" (any case, also inside a longer word), then
//    "=" or ":" with optional blanks, keep all that; the value up to a blank, ",", ";" or a quote becomes
//    "[REDACTED]";
// 5. the same words followed by a value in double or single quotes (password="...", "token":"..."): the text
//    between the quotes becomes "[REDACTED]";
// 6. recovery keys "VORN-XXXX-...-XXXX" (eight groups) become "[REDACTED_KEY]".
[[nodiscard]] std::string redactSecrets(std::string_view text);

} // namespace VornLogRedaction
