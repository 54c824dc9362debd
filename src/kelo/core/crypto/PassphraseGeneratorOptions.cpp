#include "kelo/core/crypto/PassphraseGeneratorOptions.h"

#include <algorithm>
#include <tuple>

#include "vornkit/json/RequiredJsonFields.h"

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

namespace {

constexpr std::tuple passphraseGeneratorOptionsFields{
    RequiredJsonFields::field("wordCount", &PassphraseGeneratorOptions::wordCount),
    RequiredJsonFields::field("separator", &PassphraseGeneratorOptions::separator),
    RequiredJsonFields::field("capitalize", &PassphraseGeneratorOptions::capitalize),
    RequiredJsonFields::field("appendNumber", &PassphraseGeneratorOptions::appendNumber),
    RequiredJsonFields::field("language", &PassphraseGeneratorOptions::language),
};

} // namespace

void to_json(nlohmann::json& json, const PassphraseGeneratorOptions& options)
{
    RequiredJsonFields::encode(json, options, passphraseGeneratorOptionsFields);
}

void from_json(const nlohmann::json& json, PassphraseGeneratorOptions& options)
{
    RequiredJsonFields::decode(json, options, "PassphraseGeneratorOptions", passphraseGeneratorOptionsFields);
}
