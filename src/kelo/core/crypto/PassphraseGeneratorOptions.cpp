/*
 * Builds passphrase settings within the allowed word count and converts them to and from JSON. One
 * field table serves both directions, and only the constructor applies the limits, so a decoded
 * count may lie outside them.
 */
#include "kelo/core/crypto/PassphraseGeneratorOptions.h"

#include <algorithm>

#include "vornkit/json/VornJsonFields.h"

// In each initialiser the outer name is the member and the inner one the parameter. The clamp is
// static, so it can run before the object is complete.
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
    // 0 becomes 3, 7 stays 7 and 25 becomes 10.
    return std::clamp(wordCount, minimumWordCount, maximumWordCount);
}

namespace {

const auto passphraseGeneratorOptionsFields = VornJsonFields::table<PassphraseGeneratorOptions>(
    "PassphraseGeneratorOptions",
    VornJsonFields::field("wordCount", &PassphraseGeneratorOptions::wordCount),
    VornJsonFields::field("separator", &PassphraseGeneratorOptions::separator),
    VornJsonFields::field("capitalize", &PassphraseGeneratorOptions::capitalize),
    VornJsonFields::field("appendNumber", &PassphraseGeneratorOptions::appendNumber),
    VornJsonFields::field("language", &PassphraseGeneratorOptions::language));

} // namespace

void to_json(nlohmann::json& json, const PassphraseGeneratorOptions& options)
{
    json = VornJsonFields::write(options, passphraseGeneratorOptionsFields);
}

void from_json(const nlohmann::json& json, PassphraseGeneratorOptions& options)
{
    // A throwing read leaves `options` unchanged, because the assignment comes last.
    options = VornJsonFields::read(json, passphraseGeneratorOptionsFields);
}
