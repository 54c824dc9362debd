/*
 * Builds the settings for a generated password, holding a constructed length to its allowed range,
 * and converts them to and from JSON. One field table serves both directions, so a key added or
 * renamed there changes writing and reading together.
 */
#include "kelo/core/crypto/PasswordGeneratorOptions.h"

#include <algorithm>

#include "vornkit/json/VornJsonFields.h"

PasswordGeneratorOptions::PasswordGeneratorOptions(std::int64_t length, bool includeUppercase, bool includeLowercase,
                                                   bool includeDigits, bool includeSymbols, bool excludeAmbiguous)
    : length(clampedLength(length)),
      includeUppercase(includeUppercase),
      includeLowercase(includeLowercase),
      includeDigits(includeDigits),
      includeSymbols(includeSymbols),
      excludeAmbiguous(excludeAmbiguous)
{
}

// A length of 5 becomes 8, 500 becomes 128, and 20 stays 20.
std::int64_t PasswordGeneratorOptions::clampedLength(std::int64_t length) noexcept
{
    return std::clamp(length, minimumLength, maximumLength);
}

namespace {

// The strings are the keys of stored records, so renaming one makes records written under the old
// key fail to decode.
const auto passwordGeneratorOptionsFields = VornJsonFields::table<PasswordGeneratorOptions>(
    "PasswordGeneratorOptions",
    VornJsonFields::field("length", &PasswordGeneratorOptions::length),
    VornJsonFields::field("includeUppercase", &PasswordGeneratorOptions::includeUppercase),
    VornJsonFields::field("includeLowercase", &PasswordGeneratorOptions::includeLowercase),
    VornJsonFields::field("includeDigits", &PasswordGeneratorOptions::includeDigits),
    VornJsonFields::field("includeSymbols", &PasswordGeneratorOptions::includeSymbols),
    VornJsonFields::field("excludeAmbiguous", &PasswordGeneratorOptions::excludeAmbiguous));

} // namespace

void to_json(nlohmann::json& json, const PasswordGeneratorOptions& options)
{
    json = VornJsonFields::write(options, passwordGeneratorOptionsFields);
}

void from_json(const nlohmann::json& json, PasswordGeneratorOptions& options)
{
    // The record is read completely before the assignment, so a throw leaves `options` as it was.
    options = VornJsonFields::read(json, passwordGeneratorOptionsFields);
}
