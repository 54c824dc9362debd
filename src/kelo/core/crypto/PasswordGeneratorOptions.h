#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

// The settings of one generated password. The constructor clamps the length into 8...128; a decoded record
// keeps its length as stored and the generator clamps again.
struct PasswordGeneratorOptions {
    static constexpr std::int64_t minimumLength = 8;
    static constexpr std::int64_t maximumLength = 128;

    std::int64_t length = minimumLength;
    bool includeUppercase = true;
    bool includeLowercase = true;
    bool includeDigits = true;
    bool includeSymbols = true;
    bool excludeAmbiguous = false;

    PasswordGeneratorOptions() = default;
    PasswordGeneratorOptions(std::int64_t length, bool includeUppercase, bool includeLowercase, bool includeDigits,
                             bool includeSymbols, bool excludeAmbiguous);

    [[nodiscard]] static std::int64_t clampedLength(std::int64_t length) noexcept;

    bool operator==(const PasswordGeneratorOptions&) const = default;
};

void to_json(nlohmann::json& json, const PasswordGeneratorOptions& options);
// All six keys are required; a missing key or a wrong type throws VornJson::Error. The length is not clamped.
void from_json(const nlohmann::json& json, PasswordGeneratorOptions& options);
