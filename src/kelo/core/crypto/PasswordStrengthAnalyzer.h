#pragma once

#include <string>
#include <string_view>

#include "kelo/core/models/PasswordStrengthResult.h"

// Rates one password: entropy estimate, score 0...100, level, offline crack time and advice. A pure function
// of the text (UTF-8, counted in grapheme clusters): no dictionary files, no state, no randomness.
namespace PasswordStrengthAnalyzer {

[[nodiscard]] PasswordStrengthResult analyze(std::string_view password);
// `analyze` without its shortcut for ASCII text: every password goes through the Unicode rules. Gives the same
// result; kept callable so the two can be compared.
[[nodiscard]] PasswordStrengthResult analyzeByGraphemes(std::string_view password);

struct CrackTime {
    std::string en;
    std::string tr;
};
// Time to search half the keyspace of `entropyBits` at ten billion guesses a second, as "54 seconds",
// "1K years" or "Centuries+".
[[nodiscard]] CrackTime estimateCrackTime(double entropyBits);

} // namespace PasswordStrengthAnalyzer
