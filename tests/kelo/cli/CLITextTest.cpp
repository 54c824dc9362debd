/*
 * Checks how CLIText turns untrusted text into something a terminal can show without acting on it.
 * A table fixes the exact output of visibleLine and visibleText for chosen inputs, then random
 * byte strings go through both and isInert judges the result by property instead of by expected
 * text. The last test covers prettyJSON, which must escape the same kinds of characters with
 * JSON's own escapes so that parsing returns the original value.
 */
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kelo/cli/CLIText.h"
#include "vornkit/utilities/VornUtf8.h"

namespace {

struct Case {
    const char* name;
    std::string text;
    std::string line;    // visibleLine
    std::string block;   // visibleText
};

TEST(CLITextTest, SpellsOutControlAndBidiCharactersAndBytesThatAreNotUTF8)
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
        {"bidirectional override", "RTL \xe2\x80\xae" "evil.exe\xe2\x80\xac", "RTL \\u202eevil.exe\\u202c",
         "RTL \\u202eevil.exe\\u202c"},
        {"embeddings and isolates", "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xad\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
         "\\u202a\\u202b\\u202d\\u2066\\u2067\\u2068\\u2069", "\\u202a\\u202b\\u202d\\u2066\\u2067\\u2068\\u2069"},
        {"line and paragraph separators", "row\xe2\x80\xa8" "2\xe2\x80\xa9" "3", "row\\u20282\\u20293",
         "row\\u20282\\u20293"},
        {"neighbours of the separators and bidi ranges", "\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xe2\x80\x8f",
         "\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xe2\x80\x8f",
         "\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xe2\x80\x8f"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CLIText::visibleLine(c.text), c.line);
        // The two outputs differ just for line breaks and tabs. visibleText keeps \n, \t and the
        // pair \r\n, but escapes a lone \r, which would let later text overwrite the line.
        EXPECT_EQ(CLIText::visibleText(c.text), c.block);
    }
}

// No raw control character (C0, DEL, C1), line or paragraph separator or bidirectional formatting character is
// left, and what is left is valid UTF-8.
bool isInert(const std::string& shown, bool linesKept)
{
    // Scanning bytes without decoding is enough: in valid UTF-8, C2 and E2 occur only as lead
    // bytes, and the final isValid call rejects everything else.
    for (std::size_t index = 0; index < shown.size(); ++index) {
        const auto byte = static_cast<std::uint8_t>(shown[index]);
        // A \r counts as a kept break only with \n right after it, so "\r\n" passes and "\re"
        // doesn't.
        const bool keptBreak = linesKept && (byte == '\n' || byte == '\t' ||
                                             (byte == '\r' && index + 1 < shown.size() && shown[index + 1] == '\n'));
        // C2 80 to C2 9F encode U+0080 to U+009F, the C1 controls. C2 A0, the no-break space, is
        // the first pair allowed through.
        if ((byte < 0x20 && !keptBreak) || byte == 0x7F ||
            (byte == 0xC2 && index + 1 < shown.size() && static_cast<std::uint8_t>(shown[index + 1]) < 0xA0)) {
            return false;
        }
        if (byte == 0xE2 && index + 2 < shown.size()) {
            const auto second = static_cast<std::uint8_t>(shown[index + 1]);
            const auto last = static_cast<std::uint8_t>(shown[index + 2]);
            // E2 80 A8 to AE are U+2028 to U+202E, and E2 81 A6 to A9 are U+2066 to U+2069.
            // Widening either range by one would reject neighbours that the table above expects
            // unchanged, such as U+202F and U+2065.
            if ((second == 0x80 && last >= 0xA8 && last <= 0xAE) || (second == 0x81 && last >= 0xA6 && last <= 0xA9)) {
                return false;
            }
        }
    }
    return VornUtf8::isValid(shown);
}

TEST(CLITextTest, NoByteSequenceLeavesARawControlCharacter)
{
    // Bytes drawn mostly from the lead, continuation and control ranges, where the decoding decisions are.
    const std::vector<std::uint8_t> alphabet = {0x00, 0x07, 0x0A, 0x0D, 0x09, 0x1B, 0x41, 0x5C, 0x7F, 0x80, 0x85,
                                                0x9B, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0,
                                                0xF4, 0xF5, 0xFF, 0xE2, 0x81, 0xAE, 0xA6, 0xA8};
    // The constant seed makes a failing round come up again on the next run with the same standard
    // library.
    std::mt19937 random(20261214);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 12);
    for (int round = 0; round < 50000; ++round) {
        std::string text;
        // The length is drawn once, in the loop's initialiser, and index then counts down. Zero is
        // a possible length, so empty input is covered too.
        for (std::size_t index = length(random); index > 0; --index) {
            text += static_cast<char>(alphabet[pick(random)]);
        }
        // The raw text could itself disturb the terminal, so PrintToString prints it with escapes.
        ASSERT_TRUE(isInert(CLIText::visibleLine(text), false)) << testing::PrintToString(text);
        ASSERT_TRUE(isInert(CLIText::visibleText(text), true)) << testing::PrintToString(text);
    }
}

TEST(CLITextTest, PrettyJSONEscapesEveryControlAndBidiCharacterAndReadsBackTheSame)
{
    // The length 17 keeps the NUL and the z after it in the string.
    const std::string title = std::string("a\x1b]0;x\x07\n\x7f\xc2\x9b\xc2\x85\xc2\xa0\0z", 17);
    const nlohmann::json value = {{"title", title}, {"\x1b" "key", 1}, {"user", "\xe2\x80\xae" "nimda\xe2\x81\xa9\xe2\x80\xa8"}};
    const std::optional<std::string> text = CLIText::prettyJSON(value);
    ASSERT_TRUE(text.has_value());
    // The key starting with U+001B comes first because nlohmann::json sorts object keys by byte
    // value, and 1B is below 't'. U+00A0 stays as raw UTF-8, since it lies just past the C1 range.
    EXPECT_EQ(*text, "{\n"
                     "  \"\\u001bkey\": 1,\n"
                     "  \"title\": \"a\\u001b]0;x\\u0007\\n\\u007f\\u009b\\u0085\xc2\xa0\\u0000z\",\n"
                     "  \"user\": \"\\u202enimda\\u2069\\u2028\"\n"
                     "}");
    // Escaping may change only the spelling: the parsed document has to equal the original,
    // including the NUL and the escaped key.
    EXPECT_EQ(nlohmann::json::parse(*text), value);
}

} // namespace
