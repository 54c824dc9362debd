#include "kelo/core/models/PasswordStrengthResult.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "vornkit/json/RequiredJsonFields.h"
#include "vornkit/localization/VornText.h"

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

constexpr std::tuple passwordStrengthResultFields{
    RequiredJsonFields::field("score", &PasswordStrengthResult::score),
    RequiredJsonFields::field("entropyBits", &PasswordStrengthResult::entropyBits),
    RequiredJsonFields::field("level", &PasswordStrengthResult::level),
    RequiredJsonFields::field("estimatedCrackTimeEN", &PasswordStrengthResult::estimatedCrackTimeEN),
    RequiredJsonFields::field("estimatedCrackTimeTR", &PasswordStrengthResult::estimatedCrackTimeTR),
    RequiredJsonFields::field("feedbackEN", &PasswordStrengthResult::feedbackEN),
    RequiredJsonFields::field("feedbackTR", &PasswordStrengthResult::feedbackTR),
};

} // namespace

void to_json(nlohmann::json& json, const PasswordStrengthResult& result)
{
    RequiredJsonFields::encode(json, result, passwordStrengthResultFields);
}

void from_json(const nlohmann::json& json, PasswordStrengthResult& result)
{
    RequiredJsonFields::decode(json, result, "PasswordStrengthResult", passwordStrengthResultFields);
}
