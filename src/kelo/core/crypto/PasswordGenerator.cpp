/*
 * Draws random passwords and passphrases from a random source supplied by the caller. A password
 * takes one character from each chosen set, fills up from all sets together and is then shuffled;
 * a passphrase draws its words and optional number first and joins them afterwards. Each draw goes
 * through randomIndex, and the secrets are assembled in wiping buffers.
 */
#include "kelo/core/crypto/PasswordGenerator.h"

#include <charconv>
#include <stdexcept>
#include <utility>
#include <vector>

#include "kelo/core/crypto/PassphraseWordlists.h"
#include "vornkit/core/VornSecureBuffer.h"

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
    // With no set chosen, lower case and digits step in, so the caller always gets at least one
    // group.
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
    // The check is made on 64 bits, before the cast: 2^32 would otherwise turn into 0.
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
        // If the length is smaller than the number of groups, the later groups get no guaranteed
        // character.
        if (characters.size() < length && !group.empty()) {
            const auto index = randomIndex(static_cast<std::int64_t>(group.size()), random);
            characters.push_back(static_cast<std::uint8_t>(group[index]));
        }
    }
    std::string pool;
    for (const std::string& group : groups) {
        pool += group;
    }
    // Sets weigh in by size: a group of 26 beside one of 10 supplies 26 draws in 36 on average. An
    // empty pool would make randomIndex throw.
    while (characters.size() < length) {
        const auto index = randomIndex(static_cast<std::int64_t>(pool.size()), random);
        characters.push_back(static_cast<std::uint8_t>(pool[index]));
    }
    // Fisher-Yates from the end, so the guaranteed characters of each set can land anywhere.
    const auto bytes = characters.mutableBytes();
    // The buffer must not be empty, or size() - 1 would wrap; that rests on the clamped length
    // being at least 1.
    for (std::size_t i = bytes.size() - 1; i >= 1; --i) {
        // The bound i + 1 lets a character stay where it is, which an even shuffle needs.
        const std::size_t j = randomIndex(static_cast<std::int64_t>(i + 1), random);
        if (j != i) {
            std::swap(bytes[i], bytes[j]);
        }
    }
    return std::string(characters.view());
}

VornSecureBuffer generateSecretPassphrase(const PassphraseGeneratorOptions& options, VornRandomSource& random)
{
    const auto count = static_cast<std::size_t>(PassphraseGeneratorOptions::clampedWordCount(options.wordCount));
    const auto& list =
        options.language == VornLanguage::tr ? PassphraseWordlists::turkish() : PassphraseWordlists::english();

    // Which words were drawn is the secret: the choices and the text live in wiping storage only.
    std::vector<std::size_t, VornWipingAllocator<std::size_t>> chosen;
    // Reserving up front avoids moving the drawn indices to new storage.
    chosen.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        chosen.push_back(randomIndex(static_cast<std::int64_t>(list.size()), random));
    }
    // `count` stands for no number, since no word index reaches it.
    std::size_t numberPosition = count;
    char number[4] = {};
    std::size_t numberLength = 0;
    if (options.appendNumber) {
        // The order of draws is words, number position, number value; changing it gives other
        // passphrases for the same random sequence.
        numberPosition = randomIndex(static_cast<std::int64_t>(count), random);
        const std::uint32_t value = randomIndex(passphraseNumberRange, random) + passphraseNumberBase;
        // The digits have no terminator, so their length is kept; the value must fit four digits.
        numberLength = static_cast<std::size_t>(std::to_chars(number, number + sizeof number, value).ptr - number);
    }

    VornSecureBuffer passphrase;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            passphrase.append(options.separator);
        }
        const std::string_view word = list[chosen[i]];
        const std::size_t start = passphrase.size();
        passphrase.append(word);
        if (options.capitalize && !word.empty() && word.front() >= 'a' && word.front() <= 'z') {
            // `start` is an offset, and data() is read after the append, because growing may move
            // the bytes. With capitals, a dash and the number N at index 1, amber, comet and raven
            // give Amber-CometN-Raven.
            passphrase.data()[start] = static_cast<std::uint8_t>(word.front() - 'a' + 'A');
        }
        if (i == numberPosition) {
            passphrase.append(std::string_view(number, numberLength));
        }
    }
    // The digits sit in a plain array that no allocator wipes.
    vornSecureWipe(number, sizeof number);
    return passphrase;
}

std::string generatePassphrase(const PassphraseGeneratorOptions& options, VornRandomSource& random)
{
    // The temporary buffer lives until the end of this statement, long enough for the copy into an
    // ordinary string.
    return std::string(generateSecretPassphrase(options, random).view());
}

} // namespace PasswordGenerator
