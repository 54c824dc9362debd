#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kelo/cli/CLIText.h"

namespace {

struct Case {
    const char* name;
    std::string text;
    std::string line;    // visibleLine
    std::string block;   // visibleText
};

TEST(CLITextTest, SpellsOutControlCharactersAndBytesThatAreNotUTF8)
{
    const std::vector<Case> cases = {
        {"plain and non-ASCII text", "Bank \xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x91 a\\b", "Bank \xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x91 a\\b",
         "Bank \xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x91 a\\b"},
        {"escape sequence", "\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {"NUL, bell, DEL", std::string("a\0b\x07" "c\x7f", 6), "a\\x00b\\x07c\\x7f", "a\\x00b\\x07c\\x7f"},
        {"line breaks and tab", "a\nb\r\nc\td\re", "a\\x0ab\\x0d\\x0ac\\x09d\\x0de", "a\nb\r\nc\td\\x0de"},
        {"C1 controls", "\xc2\x80" "a\xc2\x9b" "2J\xc2\x9f", "\\u0080a\\u009b2J\\u009f", "\\u0080a\\u009b2J\\u009f"},
        {"first character after C1", "\xc2\xa0nbsp", "\xc2\xa0nbsp", "\xc2\xa0nbsp"},
        {"stray bytes", "\xff\x9b" "1m\xfe", "\\xff\\x9b1m\\xfe", "\\xff\\x9b1m\\xfe"},
        {"cut sequence", "ab\xe2\x82", "ab\\xe2\\x82", "ab\\xe2\\x82"},
        {"cut sequence before text", "\xe2\x82z", "\\xe2\\x82z", "\\xe2\\x82z"},
        {"overlong slash", "\xc0\xaf", "\\xc0\\xaf", "\\xc0\\xaf"},
        {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", "\\xed\\xa0\\x80"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", "\\xf4\\x90\\x80\\x80"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CLIText::visibleLine(c.text), c.line);
        EXPECT_EQ(CLIText::visibleText(c.text), c.block);
    }
}

TEST(CLITextTest, PrettyJSONEscapesEveryControlCharacterAndReadsBackTheSame)
{
    const std::string title = std::string("a\x1b]0;x\x07\n\x7f\xc2\x9b\xc2\x85\xc2\xa0\0z", 17);
    const nlohmann::json value = {{"title", title}, {"\x1b" "key", 1}};
    const std::optional<std::string> text = CLIText::prettyJSON(value);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "{\n"
                     "  \"\\u001bkey\": 1,\n"
                     "  \"title\": \"a\\u001b]0;x\\u0007\\n\\u007f\\u009b\\u0085\xc2\xa0\\u0000z\"\n"
                     "}");
    EXPECT_EQ(nlohmann::json::parse(*text), value);
}

} // namespace
