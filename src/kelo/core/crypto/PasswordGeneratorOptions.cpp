#include "kelo/core/crypto/PasswordGeneratorOptions.h"

#include <algorithm>
#include <tuple>

#include "vornkit/json/RequiredJsonFields.h"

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

std::int64_t PasswordGeneratorOptions::clampedLength(std::int64_t length) noexcept
{
    return std::clamp(length, minimumLength, maximumLength);
}

namespace {

constexpr std::tuple passwordGeneratorOptionsFields{
    RequiredJsonFields::field("length", &PasswordGeneratorOptions::length),
    RequiredJsonFields::field("includeUppercase", &PasswordGeneratorOptions::includeUppercase),
    RequiredJsonFields::field("includeLowercase", &PasswordGeneratorOptions::includeLowercase),
    RequiredJsonFields::field("includeDigits", &PasswordGeneratorOptions::includeDigits),
    RequiredJsonFields::field("includeSymbols", &PasswordGeneratorOptions::includeSymbols),
    RequiredJsonFields::field("excludeAmbiguous", &PasswordGeneratorOptions::excludeAmbiguous),
};

} // namespace

void to_json(nlohmann::json& json, const PasswordGeneratorOptions& options)
{
    RequiredJsonFields::encode(json, options, passwordGeneratorOptionsFields);
}

void from_json(const nlohmann::json& json, PasswordGeneratorOptions& options)
{
    RequiredJsonFields::decode(json, options, "PasswordGeneratorOptions", passwordGeneratorOptionsFields);
}
