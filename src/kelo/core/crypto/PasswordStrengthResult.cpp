/*
 * Holds a finished password rating with its texts in English and Turkish, picks the texts for a
 * requested language, and converts the rating to and from JSON. The constructor brings score and
 * entropy into range, whereas from_json fills a default object field by field and keeps the
 * numbers as stored. The two feedback lists belong together by index.
 */
#include "kelo/core/crypto/PasswordStrengthResult.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "vornkit/json/VornJson.h"
#include "vornkit/localization/VornText.h"

// A score of 140 becomes 100 and -5 becomes 0. NaN needs its own test, because `NaN < 0` is false
// and would let it through.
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
    // Decoded lists may differ in length; lines without a partner in the other language are
    // dropped, so neither index runs past its end.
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

void to_json(nlohmann::json& json, const PasswordStrengthResult& result)
{
    // Starts from an empty object, so nothing `json` held before survives.
    json = nlohmann::json::object();
    json["score"] = result.score;
    json["entropyBits"] = result.entropyBits;
    json["level"] = result.level;
    json["estimatedCrackTimeEN"] = result.estimatedCrackTimeEN;
    json["estimatedCrackTimeTR"] = result.estimatedCrackTimeTR;
    json["feedbackEN"] = result.feedbackEN;
    json["feedbackTR"] = result.feedbackTR;
}

void from_json(const nlohmann::json& json, PasswordStrengthResult& result)
{
    const auto& object = VornJson::requireObject(json, "PasswordStrengthResult");
    // Decoding goes into a temporary, so a missing key or wrong type throws before `result` is
    // changed.
    PasswordStrengthResult decoded;
    decoded.score = VornJson::requireInt64(object, "score");
    decoded.entropyBits = VornJson::requireDouble(object, "entropyBits");
    decoded.level = VornJson::require(object, "level").get<PasswordStrengthLevel>();
    decoded.estimatedCrackTimeEN = VornJson::requireString(object, "estimatedCrackTimeEN");
    decoded.estimatedCrackTimeTR = VornJson::requireString(object, "estimatedCrackTimeTR");
    decoded.feedbackEN = VornJson::asStringArray(VornJson::require(object, "feedbackEN"), "feedbackEN");
    decoded.feedbackTR = VornJson::asStringArray(VornJson::require(object, "feedbackTR"), "feedbackTR");
    result = std::move(decoded);
}
