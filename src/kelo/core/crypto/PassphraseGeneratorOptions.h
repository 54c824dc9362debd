#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "vornkit/language/VornLanguage.h"

// The settings of one generated passphrase. The constructor clamps the word count into 3...10; a decoded record
// keeps its count as stored and the generator clamps again. Only Turkish has its own word list.
struct PassphraseGeneratorOptions {
    static constexpr std::int64_t minimumWordCount = 3;
    static constexpr std::int64_t maximumWordCount = 10;

    std::int64_t wordCount = minimumWordCount;
    std::string separator = "-";
    bool capitalize = false;
    bool appendNumber = false;
    VornLanguage language = VornLanguage::en;

    PassphraseGeneratorOptions() = default;
    PassphraseGeneratorOptions(std::int64_t wordCount, std::string separator, bool capitalize, bool appendNumber,
                               VornLanguage language);

    [[nodiscard]] static std::int64_t clampedWordCount(std::int64_t wordCount) noexcept;

    bool operator==(const PassphraseGeneratorOptions&) const = default;
};

void to_json(nlohmann::json& json, const PassphraseGeneratorOptions& options);
// All five keys are required; a missing key or a wrong type throws VornJson::Error. The count is not clamped.
void from_json(const nlohmann::json& json, PassphraseGeneratorOptions& options);
