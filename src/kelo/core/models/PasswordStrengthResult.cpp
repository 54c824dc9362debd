/*
 * Builds a password's rating, picks its texts by language and converts it to and from JSON. The
 * English and Turkish texts are kept side by side and chosen only when asked for, so one result
 * serves both languages. Reading and writing share one field table.
 */
#include "kelo/core/models/PasswordStrengthResult.h"

#include <algorithm>
#include <cmath>

#include "vornkit/json/VornJsonFields.h"
#include "vornkit/language/VornText.h"

// A score of 130 becomes 100 and -4 becomes 0. NaN needs its own test because every ordered
// comparison with it is false, so the check for negatives would let it through, and a result
// holding NaN would not even equal itself. Positive infinity is kept.
PasswordStrengthResult::PasswordStrengthResult(std::int64_t score, double entropyBits, PasswordStrengthLevel level,
                                               std::string estimatedCrackTimeEN, std::string estimatedCrackTimeTR,
                                               std::vector<std::string> feedbackEN, std::vector<std::string> feedbackTR)
    : score(std::clamp<std::int64_t>(score, 0, 100)),
      entropyBits((std::isnan(entropyBits) || entropyBits < 0) ? 0.0 : entropyBits),
      level(level),
      estimatedCrackTimeEN(std::move(estimatedCrackTimeEN)),
      estimatedCrackTimeTR(std::move(estimatedCrackTimeTR)),
      feedbackEN(std::move(feedbackEN)),
      feedbackTR(std::move(feedbackTR))
{
}

std::vector<std::string> PasswordStrengthResult::feedback(VornLanguage language) const
{
    std::vector<std::string> lines;
    // Stopping at the shorter list keeps the index valid in both: with three English lines and two
    // Turkish ones, the third is dropped in either language.
    const std::size_t count = std::min(feedbackEN.size(), feedbackTR.size());
    lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        lines.push_back(vornText(feedbackEN[i], feedbackTR[i], language));
    }
    return lines;
}

std::string PasswordStrengthResult::crackTime(VornLanguage language) const
{
    return vornText(estimatedCrackTimeEN, estimatedCrackTimeTR, language);
}

namespace {

// A field added here in the same way is required too, so records saved without it would no longer
// decode.
const auto passwordStrengthResultFields = VornJsonFields::table<PasswordStrengthResult>(
    "PasswordStrengthResult",
    VornJsonFields::field("score", &PasswordStrengthResult::score),
    VornJsonFields::field("entropyBits", &PasswordStrengthResult::entropyBits),
    VornJsonFields::field("level", &PasswordStrengthResult::level),
    VornJsonFields::field("estimatedCrackTimeEN", &PasswordStrengthResult::estimatedCrackTimeEN),
    VornJsonFields::field("estimatedCrackTimeTR", &PasswordStrengthResult::estimatedCrackTimeTR),
    VornJsonFields::field("feedbackEN", &PasswordStrengthResult::feedbackEN),
    VornJsonFields::field("feedbackTR", &PasswordStrengthResult::feedbackTR));

} // namespace

void to_json(nlohmann::json& json, const PasswordStrengthResult& result)
{
    json = VornJsonFields::write(result, passwordStrengthResultFields);
}

void from_json(const nlohmann::json& json, PasswordStrengthResult& result)
{
    // The result is replaced only once the whole record has been read.
    result = VornJsonFields::read(json, passwordStrengthResultFields);
}
