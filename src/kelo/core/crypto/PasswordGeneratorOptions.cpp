#include "kelo/core/crypto/PasswordGeneratorOptions.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "vornkit/json/VornJson.h"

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

void to_json(nlohmann::json& json, const PasswordGeneratorOptions& options)
{
    json = nlohmann::json::object();
    json["length"] = options.length;
    json["includeUppercase"] = options.includeUppercase;
    json["includeLowercase"] = options.includeLowercase;
    json["includeDigits"] = options.includeDigits;
    json["includeSymbols"] = options.includeSymbols;
    json["excludeAmbiguous"] = options.excludeAmbiguous;
}

void from_json(const nlohmann::json& json, PasswordGeneratorOptions& options)
{
    const auto& object = VornJson::requireObject(json, "PasswordGeneratorOptions");
    PasswordGeneratorOptions decoded;
    decoded.length = VornJson::requireInt64(object, "length");
    decoded.includeUppercase = VornJson::requireBool(object, "includeUppercase");
    decoded.includeLowercase = VornJson::requireBool(object, "includeLowercase");
    decoded.includeDigits = VornJson::requireBool(object, "includeDigits");
    decoded.includeSymbols = VornJson::requireBool(object, "includeSymbols");
    decoded.excludeAmbiguous = VornJson::requireBool(object, "excludeAmbiguous");
    options = decoded;
}
