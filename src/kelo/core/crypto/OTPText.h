#pragma once

#include <string>
#include <string_view>

// Small text steps shared by the OTP engine and the otpauth parser. Texts are UTF-8.
namespace OTPText {

// Drops leading and trailing Unicode white space, line breaks included.
[[nodiscard]] std::string_view trimWhitespaceAndNewlines(std::string_view text);
// Drops leading and trailing spaces and tabs (Unicode space separators and TAB), keeping line breaks.
[[nodiscard]] std::string_view trimBlanks(std::string_view text);
// ASCII letters upper-cased; every other byte kept. Base32 accepts only ASCII, so non-ASCII text fails later.
[[nodiscard]] std::string asciiUpper(std::string_view text);
[[nodiscard]] std::string asciiLower(std::string_view text);
// `text` without every occurrence of the given bytes.
[[nodiscard]] std::string removing(std::string_view text, std::string_view bytes);

} // namespace OTPText
