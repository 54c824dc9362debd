/*
 * Checks the two ways of treating broken UTF-8: repairing it in a finished text, and measuring the
 * tail that more input could still complete.
 */
#include "vornkit/utilities/VornUtf8.h"

#include <gtest/gtest.h>

TEST(VornUtf8Test, RepairsEachMaximalInvalidSubpart)
{
    struct Case {
        const char* name;
        std::string input;
        bool valid;
        std::string repaired;
    };
    // U+FFFD in UTF-8. One stands for each longest piece that could begin a character: E2 82
    // before "a" gives one, but ED A0 80 gives three, since A0 may not follow ED.
    const std::string r = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"ascii", "abc", true, "abc"},
        {"two to four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\x91", true, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\x91"},
        {"lone continuation", "a\x80" "b", false, "a" + r + "b"},
        {"truncated three-byte", "\xE2\x82" "a", false, r + "a"},
        {"overlong", "\xC0\xAF", false, r + r},
        {"surrogate", "\xED\xA0\x80", false, r + r + r},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, r + r + r + r},
        {"ff byte", "\xFF", false, r},
        {"cut at end", "ok\xF0\x9F\x94", false, "ok" + r},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VornUtf8::isValid(c.input), c.valid);
        EXPECT_EQ(VornUtf8::repaired(c.input), c.repaired);
    }
}

TEST(VornUtf8Test, FindsTheUnfinishedTail)
{
    struct Case {
        std::string input;
        // Bytes at the end that later input could complete. F0 9F 94 needs one more byte, so all 3
        // are held, while repaired replaces the same bytes at once.
        std::size_t held;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"a\xE2", 1},
        {"a\xE2\x82", 2},
        {"a\xE2\x82\xAC", 0},
        {"\xF0\x9F\x94", 3},
        {"a\x80", 0},        // invalid, not unfinished: repaired, not held
        {"a\xE0\x80", 0},    // cannot become valid
        {"\xC3", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.size());
        EXPECT_EQ(VornUtf8::incompleteTailLength(c.input), c.held);
    }
}
