/*
 * Checks the small text helpers that work on bytes or ASCII, where a wider notion of white space
 * or letter case would change the result.
 */
#include "vornkit/utilities/VornPlainText.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

TEST(VornPlainTextTest, TrimsOnlyTheWhiteSpaceEachStepNames)
{
    // Each row runs one input through three trims to show where they part. For the first,
    // trimBlanks removes the two leading spaces but keeps the space before the line break, because
    // the break itself is not a blank and stops it.
    struct Case {
        const char* input;
        const char* unicodeWhitespace;
        const char* blanks;
        const char* asciiWhitespace;
    };
    // U+00A0 (no-break space) is Unicode white space but not ASCII; a line break is not a blank.
    const Case cases[] = {
        {"  code \n", "code", "code \n", "code"},
        {"\xC2\xA0tr\xC2\xA0", "tr", "tr", "\xC2\xA0tr\xC2\xA0"},
        {"\t\v\f\r\n", "", "\v\f\r\n", ""},
        {"a b", "a b", "a b", "a b"},
        {"", "", "", ""},
        // Malformed UTF-8 stops the Unicode trimming where it stands.
        {" \xFF ", "\xFF", "\xFF", "\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(VornPlainText::trimWhitespaceAndNewlines(c.input), c.unicodeWhitespace);
        EXPECT_EQ(VornPlainText::trimBlanks(c.input), c.blanks);
        EXPECT_EQ(VornPlainText::trimASCIIWhitespace(c.input), c.asciiWhitespace);
    }
}

TEST(VornPlainTextTest, TrimsOneByteAtBothEndsOnly)
{
    EXPECT_EQ(VornPlainText::trimByte("//a/b//", '/'), "a/b");
    EXPECT_EQ(VornPlainText::trimByte("///", '/'), "");
    EXPECT_EQ(VornPlainText::trimByte("", '/'), "");
    // The outer spaces are not the given byte, so they stop the trim before it reaches a slash.
    EXPECT_EQ(VornPlainText::trimByte(" /a/ ", '/'), " /a/ ");
}

TEST(VornPlainTextTest, ChangesTheCaseOfASCIILettersOnly)
{
    EXPECT_EQ(VornPlainText::asciiUpper("otpauth://Ä-z9"), "OTPAUTH://Ä-Z9");
    EXPECT_EQ(VornPlainText::asciiLower("PT-BR İ"), "pt-br İ");
    EXPECT_TRUE(VornPlainText::equalsIgnoringASCIICase("System", "sYSTEM"));
    EXPECT_FALSE(VornPlainText::equalsIgnoringASCIICase("system", "systems"));
    EXPECT_FALSE(VornPlainText::equalsIgnoringASCIICase("Ä", "ä"));
    // The second argument is a set of bytes to drop wherever they stand, not a substring to look
    // for.
    EXPECT_EQ(VornPlainText::removing("AB- C=D\n", " -\n="), "ABCD");
}

TEST(VornPlainTextTest, WritesIntegersInPlainDecimal)
{
    EXPECT_EQ(VornPlainText::decimal(0), "0");
    EXPECT_EQ(VornPlainText::decimal(-42), "-42");
    // The smallest value has no positive counterpart in 64 signed bits, so writing it as a minus
    // sign and a negated number would overflow.
    EXPECT_EQ(VornPlainText::decimal(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(VornPlainText::decimal(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
}
