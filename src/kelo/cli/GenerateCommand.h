#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kelo/cli/VornKeloCLIContext.h"
#include "kelo/core/crypto/PassphraseGeneratorOptions.h"
#include "kelo/core/crypto/PasswordGeneratorOptions.h"

// `gen`: one fresh password or passphrase; needs no vault, no password and no terminal, and never fails.
namespace GenerateCommand {

inline constexpr std::int64_t defaultLength = 24;
inline constexpr std::int64_t defaultWordCount = 5;

// What the option words choose; values that do not parse leave the previous choice.
struct Choices {
    bool passphrase = false;
    std::int64_t length = defaultLength;
    std::int64_t wordCount = defaultWordCount;
    std::string separator = "-";
    VornLanguage language = VornLanguage::en;
    bool symbols = true;

    bool operator==(const Choices&) const = default;
};

[[nodiscard]] Choices parse(const std::vector<std::string>& args);
[[nodiscard]] PasswordGeneratorOptions passwordOptions(const Choices& choices);
[[nodiscard]] PassphraseGeneratorOptions passphraseOptions(const Choices& choices);

[[nodiscard]] std::int32_t run(const VornKeloCLIContext& context, const std::vector<std::string>& args);

} // namespace GenerateCommand
