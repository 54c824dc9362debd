#include "vornkit/utilities/VornUnicodeText.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>

#include "vornkit/localization/VornGraphemeText.h"

// "é" composed (U+00E9) and decomposed (e + U+0301).
namespace {
constexpr const char* composedE = "caf\xC3\xA9";
constexpr const char* decomposedE = "cafe\xCC\x81";
} // namespace

TEST(VornUnicodeTextTest, CanonicallyEquivalentTextsAreEqualAndOrderAfterNormalising)
{
    EXPECT_TRUE(VornUnicodeText::canonicallyEqual(composedE, decomposedE));
    EXPECT_EQ(VornUnicodeText::nfc(decomposedE), composedE);
    EXPECT_FALSE(VornUnicodeText::canonicallyEqual("Cafe", "cafe"));
    EXPECT_EQ(VornUnicodeText::canonicalCompare(composedE, decomposedE), 0);
    // Upper-case ASCII sorts before lower-case, as scalar values do.
    EXPECT_EQ(VornUnicodeText::canonicalCompare("Zeta", "alpha"), -1);
    EXPECT_EQ(VornUnicodeText::canonicalCompare("beta", "alpha"), 1);
}

TEST(VornUnicodeTextTest, CaseMappingIsFullAndIndependentOfTheLocale)
{
    // Root-locale mappings: the Turkish dotless and dotted I are not applied to plain "i"/"I".
    EXPECT_EQ(VornUnicodeText::uppercased("istanbul stra\xC3\x9F" "e"), "ISTANBUL STRASSE");
    EXPECT_EQ(VornUnicodeText::lowercased("I\xC4\xB0"), "ii\xCC\x87");
    EXPECT_EQ(VornUnicodeText::caseFolded("Stra\xC3\x9F" "e"), VornUnicodeText::caseFolded("STRASSE"));
    EXPECT_EQ(VornUnicodeText::caseFolded(decomposedE), VornUnicodeText::caseFolded("CAF\xC3\x89"));
}

// ASCII text takes a path of its own; a non-ASCII letter after it sends the same bytes through ICU instead.
TEST(VornUnicodeTextTest, AsciiTextMapsAsTheFullMappingDoes)
{
    std::string ascii;
    for (int byte = 0; byte < 0x80; ++byte) {
        ascii.push_back(static_cast<char>(byte));
    }
    const std::string upperE = "\xC3\x89";
    const std::string lowerE = "\xC3\xA9";
    EXPECT_EQ(VornUnicodeText::lowercased(ascii) + lowerE, VornUnicodeText::lowercased(ascii + upperE));
    EXPECT_EQ(VornUnicodeText::uppercased(ascii) + upperE, VornUnicodeText::uppercased(ascii + lowerE));
    EXPECT_EQ(VornUnicodeText::caseFolded(ascii) + lowerE, VornUnicodeText::caseFolded(ascii + upperE));
    EXPECT_EQ(VornUnicodeText::lowercased("LIST"), "list");
    EXPECT_EQ(VornUnicodeText::caseFolded("API_KEY"), "api_key");
}

TEST(VornUnicodeTextTest, UserPerceivedCharactersKeepCombiningMarksAndFlagsWhole)
{
    const std::string flag = "\xF0\x9F\x87\xB9\xF0\x9F\x87\xB7"; // regional indicators T and R
    const std::vector<std::string> parts = VornUnicodeText::graphemes(std::string(decomposedE) + flag);
    EXPECT_EQ(parts, (std::vector<std::string>{"c", "a", "f", "e\xCC\x81", flag}));
    EXPECT_EQ(VornUnicodeText::prefixGraphemes(decomposedE, 4), decomposedE);
    EXPECT_EQ(VornUnicodeText::prefixGraphemes(decomposedE, 3), "caf");
    EXPECT_EQ(VornUnicodeText::prefixGraphemes("ab", 10), "ab");
    EXPECT_TRUE(VornUnicodeText::graphemes("").empty());
}

// One break iterator serves every split on a thread: each split starts from its own text, whichever came before,
// on this thread or another.
TEST(VornUnicodeTextTest, SplitsDoNotLeakIntoEachOther)
{
    const std::string flag = "\xF0\x9F\x87\xB9\xF0\x9F\x87\xB7";
    const std::string longer = std::string(decomposedE) + flag + "xyz";
    const std::vector<std::string> expected = VornUnicodeText::graphemes(longer);
    ASSERT_EQ(expected.size(), 8U);
    const auto splitAll = [&] {
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(VornUnicodeText::graphemes(longer), expected);
            EXPECT_EQ(VornGraphemeText(longer).count(), expected.size());
            EXPECT_EQ(VornUnicodeText::graphemes("e\xCC\x81"), std::vector<std::string>{"e\xCC\x81"});
            EXPECT_EQ(VornGraphemeText(flag).count(), 1U);
        }
    };
    splitAll();
    std::thread other(splitAll);
    splitAll();
    other.join();
}

// Counting up to a limit and taking the last characters from the end agree with splitting the whole text.
TEST(VornUnicodeTextTest, BoundedCountsAndLastCharactersAgreeWithTheWholeSplit)
{
    const std::vector<std::string> texts = {
        "", "a", "2027", "a\r\nb", "\r\n", decomposedE, composedE, "\xF0\x9F\x87\xB9\xF0\x9F\x87\xB7x",
        "e\xCC\x81\xCC\x81", "\xED\x95\x9C\xEA\xB8\x80", "x\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const VornGraphemeText whole(text);
        for (std::size_t n = 0; n <= 5; ++n) {
            EXPECT_EQ(VornGraphemeText::countOf(text, n), std::min(whole.count(), n));
            EXPECT_EQ(VornGraphemeText::lastOf(text, n), whole.last(n));
        }
    }
}

TEST(VornUnicodeTextTest, NumbersWhiteSpaceAndInvalidBytes)
{
    EXPECT_TRUE(VornUnicodeText::isNumberCharacter("7"));
    EXPECT_TRUE(VornUnicodeText::isNumberCharacter("\xD9\xA3")); // Arabic-Indic digit three
    EXPECT_FALSE(VornUnicodeText::isNumberCharacter("x"));
    EXPECT_FALSE(VornUnicodeText::isNumberCharacter(""));
    EXPECT_EQ(VornUnicodeText::trimmed("\xC2\xA0 key \n"), "key");
    EXPECT_TRUE(VornUnicodeText::isBlank("\t\xE2\x80\xA8 "));
    EXPECT_FALSE(VornUnicodeText::isBlank("\xC2\xB7"));
    // An invalid byte reads as U+FFFD and writes back as its UTF-8, never throwing.
    EXPECT_EQ(VornUnicodeText::scalars("a\xFF" "b"), (std::u32string{U'a', U'\uFFFD', U'b'}));
    EXPECT_EQ(VornUnicodeText::utf8(VornUnicodeText::scalars("a\xFF" "b")), "a\xEF\xBF\xBD" "b");
}
