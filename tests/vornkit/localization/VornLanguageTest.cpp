/*
 * Checks the language table and the functions over it: raw codes convert both ways, locale tags
 * match to a language or to nothing, a preference list resolves to one language, and JSON reads
 * and writes use the same codes. Strict lookup and lenient matching are tested apart, because only
 * the lenient one trims, ignores case and accepts underscores. The last test turns to the
 * selection type, which holds either the system choice or one explicit language.
 */
#include "vornkit/language/VornLanguage.h"

#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "vornkit/localization/VornLanguageSelection.h"

namespace {

using L = VornLanguage;

TEST(VornLanguageTest, CodesRoundTripExactlyAndCaseSensitively)
{
    ASSERT_EQ(VornLanguages::allCases().size(), 37U);
    EXPECT_EQ(VornLanguages::allCases().front(), L::ar);
    EXPECT_EQ(VornLanguages::allCases().back(), L::zhHant);
    for (L language : VornLanguages::allCases()) {
        // The lookup gives an optional, so a code that does not parse back compares unequal and
        // fails here with no exception involved.
        EXPECT_EQ(vornLanguageFromRaw(rawValue(language)), language);
    }
    EXPECT_EQ(rawValue(L::ptBR), "pt-BR");
    EXPECT_EQ(rawValue(L::zhHans), "zh-Hans");
    EXPECT_EQ(vornLanguageFromRaw("PT-BR"), std::nullopt);
    EXPECT_EQ(vornLanguageFromRaw("system"), std::nullopt);
}

TEST(VornLanguageTest, PerLanguageFacts)
{
    EXPECT_EQ(displayName(L::en), "English");
    EXPECT_EQ(displayName(L::de), "Deutsch (German)");
    EXPECT_EQ(displayName(L::ptBR), "Português (Brasil) (Portuguese (Brazil))");
    EXPECT_EQ(nativeName(L::tr), "Türkçe");
    EXPECT_EQ(englishName(L::nb), "Norwegian Bokmål");
    EXPECT_EQ(shortCode(L::nb), "NB");
    // In each regional pair the parent gets the bare code and the child a longer one: pt-BR gives
    // PT and pt-PT gives PT-PT. The child of zh-Hans shows ZH-TW, a region, although its own code
    // names a script.
    EXPECT_EQ(shortCode(L::ptBR), "PT");
    EXPECT_EQ(shortCode(L::ptPT), "PT-PT");
    EXPECT_EQ(shortCode(L::zhHans), "ZH");
    EXPECT_EQ(shortCode(L::zhHant), "ZH-TW");
    EXPECT_EQ(localeIdentifier(L::zhHant), "zh-Hant");
    EXPECT_EQ(fallbackParent(L::ptPT), L::ptBR);
    EXPECT_EQ(fallbackParent(L::zhHant), L::zhHans);
    // Filled in allCases order, so the comparison below fixes the order of the right-to-left
    // languages as well as which they are.
    std::vector<L> rtl;
    int withParent = 0;
    for (L language : VornLanguages::allCases()) {
        if (isRTL(language)) {
            rtl.push_back(language);
        }
        withParent += fallbackParent(language).has_value() ? 1 : 0;
    }
    EXPECT_EQ(rtl, (std::vector<L> {L::ar, L::fa, L::he}));
    // pt-PT and zh-Hant were shown above to have parents, so a count of two means no other
    // language has one.
    EXPECT_EQ(withParent, 2);
}

TEST(VornLanguageTest, MatchMapsLocaleTags)
{
    struct Case {
        const char* tag;
        std::optional<L> expected;
    };
    // A script outranks a region: zh-Hant-CN stays zh-Hant although zh-CN alone gives zh-Hans. A
    // region without its own entry drops to the base language, as pt-AO gives pt-BR. The older
    // codes iw and in still match, and both no and nn land on nb. Trimming also covers the
    // no-break space, and an empty leading part, as in "-fr", is passed over.
    const Case cases[] = {
        {"", std::nullopt},      {"   ", std::nullopt},     {" en_GB\n", L::en},      {"EN", L::en},
        {"pt_br", L::ptBR},      {"zh-hant", L::zhHant},    {"zh", L::zhHans},        {"zh-CN", L::zhHans},
        {"zh-TW", L::zhHant},    {"zh_HK", L::zhHant},      {"zh-MO", L::zhHant},     {"zh-Hant-CN", L::zhHant},
        {"pt", L::ptBR},         {"pt-AO", L::ptBR},        {"pt-PT-x", L::ptPT},     {"no", L::nb},
        {"nn-NO", L::nb},        {"nb", L::nb},             {"iw-IL", L::he},         {"in", L::id},
        {"de-AT", L::de},        {"sr-Latn", std::nullopt}, {"tr_TR", L::tr},         {"-fr", L::fr},
        {"xx", std::nullopt},    {"C", std::nullopt},       {"\u00a0ja\u00a0", L::ja},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(VornLanguages::match(c.tag), c.expected);
    }
}

TEST(VornLanguageTest, ResolveTakesTheFirstMatchingTagElseEnglish)
{
    // Neither "xx" nor "sr" matches, so the search goes on to fr_CA, drops its region and stops
    // before reaching de.
    EXPECT_EQ(VornLanguages::resolve(std::vector<std::string> {"xx", "sr", "fr_CA", "de"}), L::fr);
    EXPECT_EQ(VornLanguages::resolve(std::vector<std::string> {"xx"}), L::en);
    EXPECT_EQ(VornLanguages::resolve(std::vector<std::string> {}), L::en);
}

TEST(VornLanguageTest, SortedCasesFollowEnglishNamesUnderCollation)
{
    const auto& sorted = VornLanguages::sortedCases();
    const std::vector<L> head(sorted.begin(), sorted.begin() + 7);
    // Order by code would put both zh entries last. By English name, Chinese falls between Catalan
    // and Croatian, so they come before hr.
    EXPECT_EQ(head, (std::vector<L> {L::ar, L::az, L::bg, L::ca, L::zhHans, L::zhHant, L::hr}));
    EXPECT_EQ(sorted[35], L::uk);
    EXPECT_EQ(sorted[36], L::vi);
    // 37 distinct values show that sorting neither loses nor repeats a language.
    EXPECT_EQ(std::unordered_set<L>(sorted.begin(), sorted.end()).size(), 37U);
}

TEST(VornLanguageTest, JsonWritesTheCodeAndReadsLeniently)
{
    EXPECT_EQ(nlohmann::json(L::ptBR), "pt-BR");
    // Not following the system here, so the system-resolved language is whatever the environment says;
    // compare against it rather than assume one.
    const L system = VornLanguages::systemResolved();
    struct Case {
        nlohmann::json value;
        L expected;
    };
    // Reading never throws for these values: a number, null, empty text and an unknown code all
    // give the system language, just as "system" does.
    const Case cases[] = {
        {"pt_BR", L::ptBR}, {"PT-BR", L::ptBR}, {"pt-br", L::ptBR}, {" de ", L::de},     {"system", system},
        {"SYSTEM", system}, {"", system},        {3, system},       {nullptr, system},  {"xx-unknown", system},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(c.value.get<L>(), c.expected);
    }
}

TEST(VornLanguageSelectionTest, EqualityAndHashingSeparateSystemFromExplicit)
{
    const auto system = VornLanguageSelection::system();
    const auto german = VornLanguageSelection::explicitLanguage(L::de);
    EXPECT_TRUE(system.isSystem());
    EXPECT_EQ(german.explicitValue(), L::de);
    EXPECT_EQ(german.resolvedLanguage(), L::de);
    EXPECT_NE(system, german);
    EXPECT_EQ(german, VornLanguageSelection::explicitLanguage(L::de));
    // The system choice goes in twice, so three elements remain only if equal selections also hash
    // alike.
    std::unordered_set<VornLanguageSelection> set {system, german, VornLanguageSelection::explicitLanguage(L::fr),
                                                   VornLanguageSelection::system()};
    EXPECT_EQ(set.size(), 3U);
}

} // namespace
