#include "kelo/core/crypto/PassphraseGeneratorOptions.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "kelo/core/crypto/OTPText.h"
#include "vornkit/json/VornJson.h"

namespace {

// The language as its code text. Decoding is lenient as language values are everywhere: an exact code, else a
// case-insensitive match of the tag or of its primary subtag ("tr-TR" is Turkish), else (also for "system",
// an empty text or a value that is no text) the interface language in force.
[[nodiscard]] VornLanguage decodeLanguage(const nlohmann::json& value)
{
    const std::string text = value.is_string() ? value.get<std::string>() : std::string();
    const std::string trimmed(OTPText::trimWhitespaceAndNewlines(text));
    if (trimmed.empty() || OTPText::asciiLower(trimmed) == "system") {
        return VornLanguages::current();
    }
    if (const auto exact = vornLanguageFromRaw(trimmed)) {
        return *exact;
    }
    std::string tag = OTPText::asciiLower(trimmed);
    std::replace(tag.begin(), tag.end(), '_', '-');
    const std::string primary = tag.substr(0, tag.find('-'));
    std::optional<VornLanguage> primaryMatch;
    for (int index = 0; index <= static_cast<int>(VornLanguage::zhHant); ++index) {
        const auto language = static_cast<VornLanguage>(index);
        const std::string code = OTPText::asciiLower(rawValue(language));
        if (code == tag) {
            return language;
        }
        if (!primaryMatch && !primary.empty() && code.substr(0, code.find('-')) == primary) {
            primaryMatch = language;
        }
    }
    return primaryMatch ? *primaryMatch : VornLanguages::current();
}

} // namespace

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
    decoded.language = decodeLanguage(VornJson::require(object, "language"));
    options = std::move(decoded);
}
