/*
 * Tests translation by template: compile() cuts a source text at its placeholders, and apply()
 * matches a finished text against the pieces, captures what lies between them and fills the
 * target. Lengths and boundaries are counted in characters as a reader sees them, not in bytes.
 * The last test goes through the catalog, which can answer from a key, an exact text or a template
 * found by its outer literals.
 */
#include "vornkit/localization/CompiledTemplate.h"

#include <string>

#include <gtest/gtest.h>

#include "vornkit/localization/LoadedLanguageCatalog.h"
#include "vornkit/localization/VornGraphemeText.h"

namespace {

TEST(CompiledTemplateTest, CompilesTheWorkedExample)
{
    const auto compiled = CompiledTemplate::compile("Imported {0} items from {1}", "{1} kaynağından {0} öğe alındı");
    ASSERT_TRUE(compiled);
    // Two placeholders give three pieces, the last one empty because the source ends with {1}. The
    // weight below is their total length: 9 + 12 + 0 = 21.
    EXPECT_EQ(compiled->sourceLiterals, (std::vector<std::string> {"Imported ", " items from ", ""}));
    EXPECT_EQ(compiled->placeholderCount, 2U);
    EXPECT_EQ(compiled->literalWeight, 21U);
    EXPECT_EQ(compiled->apply("Imported 12 items from CSV"), "CSV kaynağından 12 öğe alındı");
}

TEST(CompiledTemplateTest, UnusableSourcesAreRejected)
{
    // The first two have fewer than two literal characters, 0 and 1; the other two contain no {0}.
    for (const char* source : {"{0}", "{0}!", "no placeholder", "{1} only"}) {
        SCOPED_TRACE(source);
        EXPECT_EQ(CompiledTemplate::compile(source, "x"), std::nullopt);
    }
    EXPECT_EQ(CompiledTemplate::compile("ab{0}", ""), std::nullopt);
    // {1} before {0} is literal text of the first piece.
    const auto outOfOrder = CompiledTemplate::compile("{1} of {0}", "{0}/{1}");
    ASSERT_TRUE(outOfOrder);
    EXPECT_EQ(outOfOrder->placeholderCount, 1U);
    EXPECT_EQ(outOfOrder->sourceLiterals.front(), "{1} of ");
}

TEST(CompiledTemplateTest, MatchingRules)
{
    struct Case {
        const char* source;
        const char* target;
        const char* text;
        std::optional<std::string> expected;
    };
    // A capture needs at least one character, so "ab" and "Delete ?" do not match. In the
    // three-placeholder case {0} stops at the first comma and takes a, {1} runs to " and " and
    // takes "b, c", and {2} takes d.
    const Case cases[] = {
        {"ab{0}", "<{0}>", "ab12", "<12>"},
        {"ab{0}", "<{0}>", "ab", std::nullopt},
        {"{0}{1} left", "x", "12 left", std::nullopt},         // adjacent placeholders never match
        {"{0}, {1} and {2}", "{2}|{1}|{0}|{0}", "a, b, c and d", "d|b, c|a|a"}, // shortest first
        {"Copy {0}", "{0} {1} {5}", "Copy {1}", "{1} {1} {5}"}, // a capture holding {1} is filled again
        {"Delete {0}?", "{0} silinsin mi?", "Delete ?", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + std::string(" / ") + c.text);
        const auto compiled = CompiledTemplate::compile(c.source, c.target);
        ASSERT_TRUE(compiled);
        EXPECT_EQ(compiled->apply(c.text), c.expected);
    }
}

TEST(CompiledTemplateTest, CountsAndMatchesUserPerceivedCharactersNotBytes)
{
    // A flag is two code points and eight bytes but one character: with the space the weight is 2.
    const auto flag = CompiledTemplate::compile("🇹🇷 {0}", "{0} 🇹🇷");
    ASSERT_TRUE(flag);
    EXPECT_EQ(flag->literalWeight, 2U);
    EXPECT_EQ(flag->apply("🇹🇷 Türkçe"), "Türkçe 🇹🇷");

    // "b" followed by a combining acute accent is one character "b́": the literal "ab" is not its prefix.
    const auto ab = CompiledTemplate::compile("ab{0}", "[{0}]");
    ASSERT_TRUE(ab);
    EXPECT_EQ(ab->apply("ab\u0301cd"), std::nullopt);
    EXPECT_EQ(ab->apply("abćd"), "[ćd]");

    // A middle literal found only inside a character does not split it.
    const auto middle = CompiledTemplate::compile("x{0}e{1}y", "{0}|{1}");
    ASSERT_TRUE(middle);
    // The first e carries an accent and is passed over; the split falls on the plain e after the
    // 2, giving "1é2" and "3".
    EXPECT_EQ(middle->apply("x1e\u03012e3y"), "1e\u03012|3");

    // The four are the accented e, the thumb with its skin tone, and the two Japanese characters.
    // Below, CR LF counts as one.
    EXPECT_EQ(VornGraphemeText::countOf("e\u0301👍🏽日本"), 4U);
    EXPECT_EQ(VornGraphemeText("日本語のテスト").first(3), "日本語");
    EXPECT_EQ(VornGraphemeText("a\r\nb").count(), 3U);
}

TEST(LoadedLanguageCatalogTest, IndexesByCharactersAndPrefersTheMostSpecificTemplate)
{
    VornStringMap templates = {
        {"日本語の{0}", "Japanese {0}"},
        {"Delete {0}", "Sil: {0}"},
        {"Delete {0} items", "{0} öğeyi sil"},
        {"{0} remaining", "{0} kaldı"},
        {"{0}!", "unused"},
        {"a{0}b", "dropped: no outer literal of 2 characters"},
    };
    const auto catalog = LoadedLanguageCatalog::make({{"Lock", "Kilitle"}, {"key.lock", "Kilit"}}, templates);
    // Templates are filed under the first three characters of their leading literal or the last
    // three of their trailing one, so " remaining" is found under "ing".
    EXPECT_TRUE(catalog.byPrefix.contains("日本語"));
    EXPECT_TRUE(catalog.byPrefix.contains("Del"));
    EXPECT_TRUE(catalog.bySuffix.contains("ing"));
    EXPECT_FALSE(catalog.byPrefix.contains("a"));

    EXPECT_EQ(catalog.lookup(std::nullopt, "日本語のテスト"), "Japanese テスト");
    // Both Delete templates match; the one with 13 literal characters wins over the one with 7.
    EXPECT_EQ(catalog.lookup(std::nullopt, "Delete 3 items"), "3 öğeyi sil");
    EXPECT_EQ(catalog.lookup(std::nullopt, "Delete vault"), "Sil: vault");
    EXPECT_EQ(catalog.lookup(std::nullopt, "5 minutes remaining"), "5 minutes kaldı");
    EXPECT_EQ(catalog.lookup("key.lock", "Lock"), "Kilit");
    // An unknown key falls back to the text.
    EXPECT_EQ(catalog.lookup("key.missing", "Lock"), "Kilitle");
    EXPECT_EQ(catalog.lookup(std::nullopt, "a1b"), std::nullopt);
    EXPECT_EQ(catalog.lookup(std::nullopt, "Unknown"), std::nullopt);
}

} // namespace
