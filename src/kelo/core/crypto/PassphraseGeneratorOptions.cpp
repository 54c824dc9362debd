#include "kelo/core/crypto/PassphraseGeneratorOptions.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "vornkit/json/VornJson.h"

PassphraseGeneratorOptions::PassphraseGeneratorOptions(std::int64_t wordCount, std::string separator, bool capitalize,
                                                       bool appendNumber, VornLanguage language)
    : wordCount(clampedWordCount(wordCount)),
      separator(std::move(separator)),
      capitalize(capitalize),
      appendNumber(appendNumber),
      language(language)
{
}

std::int64_t PassphraseGeneratorOptions::clampedWordCount(std::int64_t wordCount) noexcept
{
    return std::clamp(wordCount, minimumWordCount, maximumWordCount);
}

void to_json(nlohmann::json& json, const PassphraseGeneratorOptions& options)
{
    json = nlohmann::json::object();
    json["wordCount"] = options.wordCount;
    json["separator"] = options.separator;
    json["capitalize"] = options.capitalize;
    json["appendNumber"] = options.appendNumber;
    json["language"] = std::string(rawValue(options.language));
}

void from_json(const nlohmann::json& json, PassphraseGeneratorOptions& options)
{
    const auto& object = VornJson::requireObject(json, "PassphraseGeneratorOptions");
    PassphraseGeneratorOptions decoded;
    decoded.wordCount = VornJson::requireInt64(object, "wordCount");
    decoded.separator = VornJson::requireString(object, "separator");
    decoded.capitalize = VornJson::requireBool(object, "capitalize");
    decoded.appendNumber = VornJson::requireBool(object, "appendNumber");
    decoded.language = VornJson::require(object, "language").get<VornLanguage>();
    options = std::move(decoded);
}
