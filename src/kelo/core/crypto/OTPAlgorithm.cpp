/*
 * Converts hash algorithms to and from text. Stored JSON is read strictly through the raw names,
 * while otpAlgorithmFrom() accepts looser spellings and falls back to SHA-1.
 */
#include "kelo/core/crypto/OTPAlgorithm.h"

#include <nlohmann/json.hpp>

#include "vornkit/json/VornJson.h"
#include "vornkit/utilities/VornPlainText.h"

std::string_view rawValue(OTPAlgorithm algorithm) noexcept
{
    switch (algorithm) {
    case OTPAlgorithm::sha1:
        return "SHA1";
    case OTPAlgorithm::sha256:
        return "SHA256";
    case OTPAlgorithm::sha512:
        return "SHA512";
    }
    return "SHA1"; // unreachable
}

std::optional<OTPAlgorithm> OTPAlgorithms::fromRaw(std::string_view raw) noexcept
{
    // Comparing against rawValue() keeps the names in one place, so whatever to_json() writes can
    // be read back.
    for (const OTPAlgorithm algorithm : otpAlgorithmAllCases) {
        if (rawValue(algorithm) == raw) {
            return algorithm;
        }
    }
    return std::nullopt;
}

OTPAlgorithm otpAlgorithmFrom(std::optional<std::string_view> name)
{
    if (!name) {
        return OTPAlgorithm::sha1;
    }
    // " sha-256 " becomes "SHA-256" and matches below, whereas "MD5" matches nothing and ends as
    // SHA-1.
    const std::string upper = VornPlainText::asciiUpper(VornPlainText::trimWhitespaceAndNewlines(*name));
    if (upper == "SHA256" || upper == "SHA-256") {
        return OTPAlgorithm::sha256;
    }
    if (upper == "SHA512" || upper == "SHA-512") {
        return OTPAlgorithm::sha512;
    }
    return OTPAlgorithm::sha1;
}

void to_json(nlohmann::json& json, OTPAlgorithm algorithm)
{
    json = std::string(rawValue(algorithm));
}

void from_json(const nlohmann::json& json, OTPAlgorithm& algorithm)
{
    const std::string raw = VornJson::asString(json, "algorithm");
    const auto parsed = OTPAlgorithms::fromRaw(raw);
    // Throwing before the assignment leaves the caller's value untouched; "sha256" in lower case
    // is refused here.
    if (!parsed) {
        throw VornJson::Error("algorithm", "not one of SHA1, SHA256, SHA512");
    }
    algorithm = *parsed;
}
