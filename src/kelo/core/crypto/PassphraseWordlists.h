#pragma once

#include <array>
#include <string_view>

// The two fixed passphrase word lists: 128 distinct lower-case ASCII words each, so every word carries exactly
// 7 bits and a uniform draw needs almost no rejection. Turkish words are written without diacritics.
namespace PassphraseWordlists {

inline constexpr std::size_t wordCount = 128;

[[nodiscard]] const std::array<std::string_view, wordCount>& english() noexcept;
[[nodiscard]] const std::array<std::string_view, wordCount>& turkish() noexcept;

} // namespace PassphraseWordlists
