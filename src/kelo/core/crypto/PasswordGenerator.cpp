#include "kelo/core/crypto/PasswordGenerator.h"

#include <charconv>
#include <stdexcept>
#include <utility>
#include <vector>

#include "kelo/core/crypto/PassphraseWordlists.h"
#include "vornkit/security/VornSecureBuffer.h"

namespace {

[[nodiscard]] std::string filtered(std::string_view set, bool excludeAmbiguous)
{
    std::string out;
    for (const char c : set) {
        if (!excludeAmbiguous || PasswordGenerator::ambiguousChars.find(c) == std::string_view::npos) {
            out.push_back(c);
        }
    }
    return out;
}

[[nodiscard]] std::vector<std::string> groupsFor(const PasswordGeneratorOptions& options)
{
    std::vector<std::string> groups;
    if (options.includeUppercase) {
        groups.push_back(filtered(PasswordGenerator::uppercaseSet, options.excludeAmbiguous));
    }
    if (options.includeLowercase) {
        groups.push_back(filtered(PasswordGenerator::lowercaseSet, options.excludeAmbiguous));
    }
    if (options.includeDigits) {
        groups.push_back(filtered(PasswordGenerator::digitSet, options.excludeAmbiguous));
    }
    if (options.includeSymbols) {
        groups.push_back(filtered(PasswordGenerator::symbolSet, options.excludeAmbiguous));
    }
    if (groups.empty()) {
        groups.push_back(filtered(PasswordGenerator::lowercaseSet, options.excludeAmbiguous));
        groups.push_back(filtered(PasswordGenerator::digitSet, options.excludeAmbiguous));
    }
    return groups;
}

} // namespace

namespace PasswordGenerator {

std::uint32_t randomIndex(std::int64_t upperBound, VornRandomSource& random)
{
    if (upperBound < 1 || upperBound > std::int64_t{0xFFFFFFFF}) {
        throw std::invalid_argument("randomIndex: upper bound outside 1...2^32-1");
    }
    return random.uniform(static_cast<std::uint32_t>(upperBound));
}

std::string generatePassword(const PasswordGeneratorOptions& options, VornRandomSource& random)
{
    const auto length = static_cast<std::size_t>(PasswordGeneratorOptions::clampedLength(options.length));
    const std::vector<std::string> groups = groupsFor(options);

    // The password is built in a wiping buffer, so the intermediate copies of a reallocation leave no trace.
    VornSecureBuffer characters;
    for (const std::string& group : groups) {
        if (characters.size() < length && !group.empty()) {
            const auto index = randomIndex(static_cast<std::int64_t>(group.size()), random);
            characters.push_back(static_cast<std::uint8_t>(group[index]));
        }
    }
    std::string pool;
    for (const std::string& group : groups) {
        pool += group;
    }
    while (characters.size() < length) {
        const auto index = randomIndex(static_cast<std::int64_t>(pool.size()), random);
        characters.push_back(static_cast<std::uint8_t>(pool[index]));
    }
    // Fisher-Yates from the end, so the guaranteed characters of each set can land anywhere.
    const auto bytes = characters.mutableBytes();
    for (std::size_t i = bytes.size() - 1; i >= 1; --i) {
        const std::size_t j = randomIndex(static_cast<std::int64_t>(i + 1), random);
        if (j != i) {
            std::swap(bytes[i], bytes[j]);
        }
    }
    return std::string(characters.view());
}

std::string generatePassphrase(const PassphraseGeneratorOptions& options, VornRandomSource& random)
{
    const auto count = static_cast<std::size_t>(PassphraseGeneratorOptions::clampedWordCount(options.wordCount));
    const auto& list =
        options.language == VornLanguage::tr ? PassphraseWordlists::turkish() : PassphraseWordlists::english();

    std::vector<std::string> words;
    words.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string word(list[randomIndex(static_cast<std::int64_t>(list.size()), random)]);
        if (options.capitalize && !word.empty() && word.front() >= 'a' && word.front() <= 'z') {
            word.front() = static_cast<char>(word.front() - 'a' + 'A');
        }
        words.push_back(std::move(word));
    }
    if (options.appendNumber) {
        const std::size_t position = randomIndex(static_cast<std::int64_t>(count), random);
        const std::uint32_t number = randomIndex(passphraseNumberRange, random) + passphraseNumberBase;
        char buffer[4];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        words[position].append(buffer, result.ptr);
    }

    std::string passphrase;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            passphrase += options.separator;
        }
        passphrase += words[i];
    }
    return passphrase;
}

} // namespace PasswordGenerator
