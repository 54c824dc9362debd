/*
 * Checks password and passphrase generation with controlled random sources. Fixed byte patterns
 * make the exact output or the number of bytes drawn predictable, while a seeded sequence yields
 * many varied outputs that are tested against rules on length, characters and words. One test
 * draws from the system source and can therefore check only form and difference. Options built by
 * the password constructor have their length clamped, but decoded or later assigned values stay as
 * given, so the generator has to clamp again. The seeded source carries its state from call to
 * call, which makes the order of calls inside a test matter.
 */
#include "SystemSources.h"
#include "kelo/core/crypto/PasswordGenerator.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "FakeRandomSource.h"
#include "kelo/core/crypto/PassphraseWordlists.h"
#include "vornkit/json/VornJson.h"

namespace {

// Deterministic but varied bytes (SplitMix64), so property tables see many different outputs.
class SequenceRandomSource final : public VornRandomSource {
public:
    explicit SequenceRandomSource(std::uint64_t seed) : m_state(seed) {}
    void fill(std::span<std::uint8_t> out) override
    {
        // Each output byte advances the whole 64-bit state and keeps the low 8 bits of the mixed
        // value, so the bytes are the same however a request is divided into fill calls. The
        // unsigned sums and products wrap modulo 2^64 by definition.
        for (std::uint8_t& byte : out) {
            m_state += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = m_state;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            byte = static_cast<std::uint8_t>(z ^ (z >> 31));
        }
    }

private:
    // Two sources with the same seed stay in step only while the same number of bytes has been
    // drawn from both.
    std::uint64_t m_state;
};

// An empty text or an empty set gives false.
bool containsAny(const std::string& text, std::string_view set)
{
    return text.find_first_of(set) != std::string::npos;
}

// An empty text passes, so callers need a separate check that something was generated.
bool onlyFrom(const std::string& text, const std::string& allowed)
{
    return text.find_first_not_of(allowed) == std::string::npos;
}

// Cuts at each occurrence from left to right and drops the separators: "a-b" with "-" gives "a"
// and "b". The separator must not be empty, because find would then match at start again and again
// and the loop would not end.
std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t found = text.find(separator); found != std::string::npos; found = text.find(separator, start)) {
        parts.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    // The rest after the last separator is added even when it is empty, so n separators give n + 1
    // parts and a text without one comes back whole.
    parts.push_back(text.substr(start));
    return parts;
}

} // namespace

TEST(PasswordGeneratorTest, ClampsTheLength)
{
    SequenceRandomSource random(1);
    // The pairs sit on and around both limits: 8 and 128 stay, 3 rises to 8, and 129 falls to 128.
    // Zero and negative requests also end at 8.
    const std::vector<std::pair<std::int64_t, std::size_t>> cases{{0, 8},   {3, 8},     {-5, 8}, {8, 8},
                                                                  {9, 9},   {128, 128}, {129, 128}, {500, 128}};
    for (const auto& [requested, expected] : cases) {
        SCOPED_TRACE(requested);
        const PasswordGeneratorOptions options(requested, true, true, true, true, false);
        EXPECT_EQ(options.length, static_cast<std::int64_t>(expected));
        EXPECT_EQ(PasswordGenerator::generatePassword(options, random).size(), expected);
        // Assigning the field after construction bypasses the constructor's clamp, so this second
        // call shows that generatePassword applies the same range by itself.
        PasswordGeneratorOptions unclamped = options;
        unclamped.length = requested;
        EXPECT_EQ(PasswordGenerator::generatePassword(unclamped, random).size(), expected);
    }
}

TEST(PasswordGeneratorTest, EveryChosenSetIsPresentAndNothingElse)
{
    using namespace PasswordGenerator;
    const std::string all = std::string(uppercaseSet) + std::string(lowercaseSet) + std::string(digitSet) +
                            std::string(symbolSet);
    struct Case {
        std::string name;
        PasswordGeneratorOptions options;
        std::vector<std::string_view> required;
        std::string allowed;
    };
    // The options list the length, then uppercase, lowercase, digits and symbols, then the
    // exclusion of look-alikes. With no set chosen, the generator still has to produce something,
    // and uses lowercase letters and digits.
    const std::vector<Case> cases{
        {"all sets", {8, true, true, true, true, false}, {uppercaseSet, lowercaseSet, digitSet, symbolSet}, all},
        {"no set falls back to letters and digits", {8, false, false, false, false, false}, {lowercaseSet, digitSet},
         std::string(lowercaseSet) + std::string(digitSet)},
        {"only symbols", {8, false, false, false, true, false}, {symbolSet}, std::string(symbolSet)},
        {"only digits without look-alikes", {8, false, false, true, false, true}, {"23456789"}, "23456789"},
        {"upper and digits", {8, true, false, true, false, false}, {uppercaseSet, digitSet},
         std::string(uppercaseSet) + std::string(digitSet)},
    };
    SequenceRandomSource random(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Repetition exposes a missing guarantee. Eight independent draws from 26 letters and 10
        // digits would contain no digit with a chance of (26/36)^8, about 7%, or roughly 22 of 300
        // runs.
        for (int run = 0; run < 300; ++run) {
            const std::string password = generatePassword(c.options, random);
            ASSERT_TRUE(onlyFrom(password, c.allowed)) << password;
            for (const std::string_view set : c.required) {
                ASSERT_TRUE(containsAny(password, set)) << password << " lacks one of " << set;
            }
        }
    }
}

TEST(PasswordGeneratorTest, ExcludeAmbiguousRemovesLookAlikesFromEverySet)
{
    SequenceRandomSource random(3);
    const PasswordGeneratorOptions options(128, true, true, true, true, true);
    std::set<char> seen;
    // 100 passwords of 128 characters give 12800 characters, on average about 164 for each of the
    // 78 allowed ones, so a character absent from seen points to a set that was cut too far.
    for (int run = 0; run < 100; ++run) {
        const std::string password = PasswordGenerator::generatePassword(options, random);
        ASSERT_FALSE(containsAny(password, "0O1lI|`'\"")) << password;
        seen.insert(password.begin(), password.end());
    }
    // 24 + 25 + 8 + 21 characters remain, and all of them are drawn.
    EXPECT_EQ(seen.size(), 78u);
}

TEST(PasswordGeneratorTest, ShuffleMovesTheGuaranteedCharacters)
{
    SequenceRandomSource random(4);
    const PasswordGeneratorOptions options(8, true, true, true, true, false);
    // Counts the passwords that start with an uppercase letter. Were a guaranteed uppercase
    // character always left in front, all 400 would count.
    int firstIsUppercase = 0;
    constexpr int runs = 400;
    for (int run = 0; run < runs; ++run) {
        const char first = PasswordGenerator::generatePassword(options, random).front();
        firstIsUppercase += std::string_view(PasswordGenerator::uppercaseSet).find(first) != std::string_view::npos;
    }
    // The limit is 300 of 400. It leaves wide room for chance, since an uppercase letter may still
    // land in front after shuffling.
    EXPECT_LT(firstIsUppercase, runs * 3 / 4);
}

TEST(PasswordGeneratorTest, DrawsEveryChoiceFromTheInjectedSource)
{
    // One 4-byte draw per character and one per shuffle step: 2n - 1 draws.
    FakeRandomSource zeros({0});
    const std::string password =
        PasswordGenerator::generatePassword(PasswordGeneratorOptions(20, true, true, true, true, false), zeros);
    EXPECT_EQ(password.size(), 20u);
    // 20 characters and 19 shuffle steps make 39 draws of 4 bytes, 156 in total. A choice made
    // from some other source would lower this count.
    EXPECT_EQ(zeros.bytesDrawn(), 4u * (2 * 20 - 1));
}

TEST(PasswordGeneratorTest, FailingSourceFailsLoudlyWithoutFallback)
{
    // The exception has to reach the caller from passwords, passphrases and the bare index draw
    // alike; returning any text here would mean that weaker randomness had been substituted.
    FakeRandomSource failing = FakeRandomSource::failing();
    EXPECT_THROW((void)PasswordGenerator::generatePassword(PasswordGeneratorOptions(16, true, true, true, true, false),
                                                           failing),
                 VornRandomFailure);
    EXPECT_THROW((void)PasswordGenerator::generatePassphrase(
                     PassphraseGeneratorOptions(5, "-", true, true, VornLanguage::en), failing),
                 VornRandomFailure);
    EXPECT_THROW((void)PasswordGenerator::randomIndex(10, failing), VornRandomFailure);
}

TEST(PasswordGeneratorTest, RandomIndexStaysWithinItsContract)
{
    FakeRandomSource zeros({0});
    // A bound of 1 leaves 0 as the only index.
    EXPECT_EQ(PasswordGenerator::randomIndex(1, zeros), 0u);
    EXPECT_THROW((void)PasswordGenerator::randomIndex(0, zeros), std::invalid_argument);
    EXPECT_THROW((void)PasswordGenerator::randomIndex(-3, zeros), std::invalid_argument);
    // The bound must be at least 1 and below 2^32, as a draw has 32 bits. The 1 is widened to 64
    // bits first, because shifting a 32-bit int by 32 is undefined.
    EXPECT_THROW((void)PasswordGenerator::randomIndex(std::int64_t{1} << 32, zeros), std::invalid_argument);
    // A draw in the biased top range is rejected and drawn again: 0xFFFFFFFF is above the limit for 26.
    FakeRandomSource topThenSeven({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x07});
    // 2^32 leaves 22 when divided by 26, so without rejection the top 22 draws would make the
    // indexes 0 to 21 slightly more likely. The second draw is read with its high byte first: 00
    // 00 00 07 is 7.
    EXPECT_EQ(PasswordGenerator::randomIndex(26, topThenSeven), 7u);
    // Two draws of 4 bytes: the rejected one and the accepted one.
    EXPECT_EQ(topThenSeven.bytesDrawn(), 8u);
}

TEST(PasswordGeneratorTest, RealSourceGivesDifferentWellFormedPasswords)
{
    const PasswordGeneratorOptions options(32, true, true, true, true, true);
    const std::string first = PasswordGenerator::generatePassword(options, systemRandom());
    const std::string second = PasswordGenerator::generatePassword(options, systemRandom());
    EXPECT_EQ(first.size(), 32u);
    // Two equal 32-character passwords are so unlikely by chance that equality would mean the
    // source repeats itself.
    EXPECT_NE(first, second);
    for (const std::string& password : {first, second}) {
        EXPECT_TRUE(containsAny(password, PasswordGenerator::uppercaseSet));
        EXPECT_TRUE(containsAny(password, PasswordGenerator::lowercaseSet));
        // Look-alikes are excluded in these options, so 0 and 1 cannot stand in for the required
        // digit.
        EXPECT_TRUE(containsAny(password, "23456789"));
        EXPECT_TRUE(containsAny(password, PasswordGenerator::symbolSet));
        EXPECT_FALSE(containsAny(password, "0O1lI"));
    }
    const std::string passphrase =
        PasswordGenerator::generatePassphrase(PassphraseGeneratorOptions(6, " ", false, false, VornLanguage::en),
                                              systemRandom());
    EXPECT_EQ(split(passphrase, " ").size(), 6u);
}

TEST(PasswordGeneratorTest, PassphraseFromFixedDrawsIsExact)
{
    FakeRandomSource zeros({0});
    // Draws of zero pick word 0, "amber", the lowest number, 10, and position 0 for that number,
    // which is why it follows the first word and not the last.
    EXPECT_EQ(PasswordGenerator::generatePassphrase(PassphraseGeneratorOptions(4, "-", true, true, VornLanguage::en),
                                                    zeros),
              "Amber10-Amber-Amber-Amber");
    // The empty separator joins the words directly, so the whole text is compared; split could not
    // take it apart.
    EXPECT_EQ(PasswordGenerator::generatePassphrase(PassphraseGeneratorOptions(3, "", false, false, VornLanguage::tr),
                                                    zeros),
              "adaadaada");
    // Index 127 is the last word: 0xFFFFFF7F is below the limit for 128 and leaves 127.
    FakeRandomSource last({0xFF, 0xFF, 0xFF, 0x7F});
    // The source hands out its four bytes again for each word, so all three words have index 127.
    EXPECT_EQ(PasswordGenerator::generatePassphrase(
                  PassphraseGeneratorOptions(3, " :: ", false, false, VornLanguage::en), last),
              "zephyr :: zephyr :: zephyr");
}

TEST(PasswordGeneratorTest, TheSecretPassphraseIsTheSameTextHeldInAWipingBuffer)
{
    const std::vector<PassphraseGeneratorOptions> options = {
        PassphraseGeneratorOptions(4, "-", true, true, VornLanguage::en),
        PassphraseGeneratorOptions(3, "", false, false, VornLanguage::tr),
        PassphraseGeneratorOptions(10, " :: ", true, false, VornLanguage::en),
        PassphraseGeneratorOptions(6, "_", false, true, VornLanguage::tr),
    };
    for (const PassphraseGeneratorOptions& option : options) {
        // Both generators start from the same seed and run on through 20 passphrases. If the
        // secret variant drew even one number more or fewer, the later passphrases would differ.
        SequenceRandomSource plain(9);
        SequenceRandomSource secret(9);
        for (int run = 0; run < 20; ++run) {
            const std::string expected = PasswordGenerator::generatePassphrase(option, plain);
            const VornSecureBuffer passphrase = PasswordGenerator::generateSecretPassphrase(option, secret);
            EXPECT_EQ(std::string(passphrase.view()), expected);
        }
    }
}

TEST(PasswordGeneratorTest, PassphraseProperties)
{
    SequenceRandomSource random(5);
    const auto& english = PassphraseWordlists::english();
    const std::set<std::string_view> englishWords(english.begin(), english.end());
    for (int run = 0; run < 200; ++run) {
        const std::string passphrase = PasswordGenerator::generatePassphrase(
            PassphraseGeneratorOptions(5, "-", true, true, VornLanguage::en), random);
        const auto words = split(passphrase, "-");
        ASSERT_EQ(words.size(), 5u) << passphrase;
        int numbered = 0;
        // Takes a copy, since the number is cut off and the first letter lowered before the
        // lookup.
        for (std::string word : words) {
            ASSERT_TRUE(word.front() >= 'A' && word.front() <= 'Z') << passphrase;
            // The cast keeps isdigit defined for characters with a negative char value.
            if (std::isdigit(static_cast<unsigned char>(word.back()))) {
                ++numbered;
                // "Amber42" gives 42 and is then cut to "Amber". A one-digit suffix would leave a
                // letter in front and make stoi throw, and 100 would be read as 00 and fail the
                // lower limit.
                const int number = std::stoi(word.substr(word.size() - 2));
                EXPECT_GE(number, 10);
                EXPECT_LE(number, 99);
                word.resize(word.size() - 2);
            }
            word.front() = static_cast<char>(word.front() - 'A' + 'a');
            EXPECT_TRUE(englishWords.contains(word)) << word;
        }
        // Exactly one word carries the number, whichever position was drawn.
        EXPECT_EQ(numbered, 1) << passphrase;
    }
}

TEST(PasswordGeneratorTest, PassphraseClampsTheWordCountAndPicksTheList)
{
    SequenceRandomSource random(6);
    const std::vector<std::pair<std::int64_t, std::size_t>> counts{{1, 3}, {3, 3}, {10, 10}, {11, 10}, {50, 10}};
    for (const auto& [requested, expected] : counts) {
        SCOPED_TRACE(requested);
        // The counts are clamped to 3 through 10. The first call takes the count through the
        // constructor, and the second sets the field directly to test the generator's own clamp.
        PassphraseGeneratorOptions options(requested, "_", false, false, VornLanguage::en);
        EXPECT_EQ(split(PasswordGenerator::generatePassphrase(options, random), "_").size(), expected);
        options.wordCount = requested;
        EXPECT_EQ(split(PasswordGenerator::generatePassphrase(options, random), "_").size(), expected);
    }
    const auto& turkish = PassphraseWordlists::turkish();
    const auto& english = PassphraseWordlists::english();
    for (const VornLanguage language : {VornLanguage::tr, VornLanguage::de, VornLanguage::ar, VornLanguage::ptPT,
                                        VornLanguage::en}) {
        SCOPED_TRACE(std::string(rawValue(language)));
        // Only Turkish has its own list here; German, Arabic and Portuguese fall back to the
        // English words.
        const auto& list = language == VornLanguage::tr ? turkish : english;
        const std::string passphrase = PasswordGenerator::generatePassphrase(
            PassphraseGeneratorOptions(10, " ", false, false, language), random);
        for (const std::string& word : split(passphrase, " ")) {
            EXPECT_NE(std::find(list.begin(), list.end(), word), list.end()) << word;
        }
    }
}

TEST(PassphraseWordlistsTest, HoldOneHundredTwentyEightDistinctLowerCaseWords)
{
    for (const auto* list : {&PassphraseWordlists::english(), &PassphraseWordlists::turkish()}) {
        // Duplicates would collapse in the set and bring the size below 128. As 128 divides 2^32
        // evenly, a word index can be drawn without bias and without rejecting any draw.
        EXPECT_EQ(std::set<std::string_view>(list->begin(), list->end()).size(), 128u);
        for (const std::string_view word : *list) {
            EXPECT_GE(word.size(), 3u);
            EXPECT_LE(word.size(), 8u);
            // Plain a to z keeps separators and appended digits distinguishable from the words,
            // which the split and suffix checks above rely on.
            EXPECT_TRUE(std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; })) << word;
        }
    }
    EXPECT_EQ(PassphraseWordlists::english().front(), "amber");
    EXPECT_EQ(PassphraseWordlists::english()[79], "zarquel");
    EXPECT_EQ(PassphraseWordlists::english().back(), "zephyr");
    EXPECT_EQ(PassphraseWordlists::turkish().front(), "ada");
    EXPECT_EQ(PassphraseWordlists::turkish().back(), "zumrut");
}

TEST(PasswordGeneratorOptionsTest, DecodedLengthIsKeptButGenerationClamps)
{
    const nlohmann::json json = nlohmann::json::parse(
        R"({"length":500,"includeUppercase":true,"includeLowercase":false,"includeDigits":true,)"
        R"("includeSymbols":false,"excludeAmbiguous":true})");
    // Decoding keeps 500 so that writing the options back gives the same JSON; the limit of 128
    // takes effect when a password is generated.
    const auto options = json.get<PasswordGeneratorOptions>();
    EXPECT_EQ(options.length, 500);
    EXPECT_EQ(nlohmann::json(options), json);
    SequenceRandomSource random(7);
    EXPECT_EQ(PasswordGenerator::generatePassword(options, random).size(), 128u);

    for (const std::string key : {"length", "includeUppercase", "includeLowercase", "includeDigits", "includeSymbols",
                                  "excludeAmbiguous"}) {
        SCOPED_TRACE(key);
        // Erases from a fresh copy, so exactly one key is absent per round. No key has a default.
        nlohmann::json missing = json;
        missing.erase(key);
        EXPECT_THROW((void)missing.get<PasswordGeneratorOptions>(), VornJson::Error);
    }
    nlohmann::json wrong = json;
    // A number is not accepted in place of a boolean.
    wrong["includeDigits"] = 1;
    EXPECT_THROW((void)wrong.get<PasswordGeneratorOptions>(), VornJson::Error);
}

TEST(PassphraseGeneratorOptionsTest, JSONKeepsTheCountAndCodesTheLanguage)
{
    const nlohmann::json json = nlohmann::json::parse(
        R"({"wordCount":50,"separator":"","capitalize":true,"appendNumber":false,"language":"tr"})");
    const auto options = json.get<PassphraseGeneratorOptions>();
    PassphraseGeneratorOptions expected(3, "", true, false, VornLanguage::tr);
    // Set after construction so that the expected value holds 50 whatever range the constructor
    // applies.
    expected.wordCount = 50;
    EXPECT_EQ(options, expected);
    EXPECT_EQ(nlohmann::json(options), json);
    nlohmann::json ptBR = json;
    // The language is stored as its raw code, here with a hyphen and an uppercase region.
    ptBR["language"] = "pt-BR";
    EXPECT_EQ(ptBR.get<PassphraseGeneratorOptions>().language, VornLanguage::ptBR);

    for (const std::string key : {"wordCount", "separator", "capitalize", "appendNumber", "language"}) {
        SCOPED_TRACE(key);
        nlohmann::json missing = json;
        missing.erase(key);
        EXPECT_THROW((void)missing.get<PassphraseGeneratorOptions>(), VornJson::Error);
    }
}
