/*
 * Tests reading, writing and comparing .env text. Tables and round trips fix the rules: what the
 * parser accepts, how the writer quotes or prefixes a line so that the parser returns the same
 * entry, and which entries the writer refuses. A second reader that decodes the text into code
 * points serves as the reference, and thousands of short texts must give the same entries and skip
 * counts in both. Further tests bound the memory that long or numerous lines may take and check
 * what is counted once the budget is used up.
 */
#include "SystemSources.h"
#include "kelo/core/services/ImportExportEngineDotEnv.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <optional>

#include "FakeRandomSource.h"
#include "VornHeapPeak.h"
#include "kelo/core/services/SSHAndEnvError.h"
#include "vornkit/core/VornRandomSource.h"
#include "vornkit/utilities/VornUnicodeText.h"

using ImportExportEngine::diffDotEnv;
using ImportExportEngine::isLikelySecretEnvKey;
using ImportExportEngine::parseDotEnv;
using ImportExportEngine::serializeDotEnv;

namespace {

EnvEntry entry(std::string key, std::string value, std::string comment = "", bool isSecret = false)
{
    return EnvEntry{VornUUID::random(), std::move(key), std::move(value), isSecret, std::move(comment)};
}

// An entry without its id and secret flag. The id is random on each parse, so whole entries could
// not be compared with a literal table.
struct Parsed {
    std::string key;
    std::string value;
    std::string comment;
    bool operator==(const Parsed&) const = default;
};

std::vector<Parsed> parsed(std::string_view text)
{
    std::vector<Parsed> out;
    for (const EnvEntry& e : parseDotEnv(text, systemRandom())) {
        out.push_back({e.key, e.value, e.comment});
    }
    return out;
}

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Parsed; otherwise a failure would print raw bytes.
void PrintTo(const Parsed& p, std::ostream* os) { *os << "{" << p.key << " = " << p.value << " # " << p.comment << "}"; }

} // namespace

TEST(DotEnvTextTest, ParsesLinesCommentsAndQuotes)
{
    // A comment drops its hash and a single space, and its lines are joined by LF. A bare # adds
    // an empty line, hence the line feed at the end of one expected comment. CR LF is two breaks
    // here, with an empty line between them, and an empty line clears a pending comment. Rows with
    // a NUL give std::string an explicit length, since it would otherwise stop at the NUL.
    const struct {
        const char* name;
        std::string text;
        std::vector<Parsed> expected;
    } cases[] = {
        {"empty text", "", {}},
        {"plain line", "FOO=bar", {{"FOO", "bar", ""}}},
        {"export and single quotes", "export APP_NAME = 'abc def' # note", {{"APP_NAME", "abc def", ""}}},
        {"comment lines in a row make one comment", "# database\n# primary\nDB_URL=x", {{"DB_URL", "x", "database\nprimary"}}},
        {"comment keeps what follows the hash and one space", "#x\n#  indented \n#\tt\n#\nA=1",
         {{"A", "1", "x\n indented \n\tt\n"}}},
        {"empty line clears the comment", "# c\n\nA=1", {{"A", "1", ""}}},
        {"line without equals keeps the comment", "# c\njunk\nA=1", {{"A", "1", "c"}}},
        {"comment is used once", "# c\nA=1\nB=2", {{"A", "1", "c"}, {"B", "2", ""}}},
        {"CR LF breaks the comment", "# c\r\nA=1\r\n", {{"A", "1", ""}}},
        {"duplicates kept", "A=1\nA=2", {{"A", "1", ""}, {"A", "2", ""}}},
        {"empty value", "A=", {{"A", "", ""}}},
        {"empty key and bare word ignored", "=x\nA\n  =  y", {}},
        {"escapes in double quotes", "A=\"a\\\"b\\\\c\\nd\"", {{"A", "a\"b\\c\nd", ""}}},
        {"other escapes give the character", "A=\"\\q\\r\\t\"", {{"A", "q\r\t", ""}}},
        {"unclosed double quote runs to the end", "A=\"abc\\", {{"A", "abc", ""}}},
        {"text after closing quote ignored", "A=\"x\" trailing", {{"A", "x", ""}}},
        {"unclosed single quote", "A='ab\\c", {{"A", "ab\\c", ""}}},
        {"hash without blank stays", "U=abc#def", {{"U", "abc#def", ""}}},
        {"space hash cuts", "U=abc #def", {{"U", "abc", ""}}},
        {"space cut before tab cut", "U=a\t#b #c", {{"U", "a\t#b", ""}}},
        {"tab hash cuts", "U=abc\t#def", {{"U", "abc", ""}}},
        {"backslashes of unquoted values stay", "P=C:\\dir\\file", {{"P", "C:\\dir\\file", ""}}},
        {"upper-case export is part of the key", "EXPORT FOO=1", {{"EXPORT FOO", "1", ""}}},
        {"export with tab is part of the key", "export\tFOO=1", {{"export\tFOO", "1", ""}}},
        {"first equals splits", "A=b=c", {{"A", "b=c", ""}}},
        {"blanks trimmed", "\u00A0 KEY \t=\u3000 v \t", {{"KEY", "v", ""}}},
        {"other line breaks split", "A=1\u2028B=2\vC=3\u0085D=4", {{"A", "1", ""}, {"B", "2", ""}, {"C", "3", ""}, {"D", "4", ""}}},
        {"NUL in a value makes no entry", std::string("A=x\0y\nB=2", 9), {{"B", "2", ""}}},
        {"NUL in a key makes no entry", std::string("A\0B=1", 5), {}},
        {"unicode escape", "A=\"x\\u2028y\\u00e9\\uZZ\"", {{"A", "x\u2028y\u00E9uZZ", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parsed(c.text), c.expected);
    }
}

TEST(DotEnvTextTest, ParsedEntriesGetFreshIdsAndSecretFlags)
{
    FakeRandomSource random({0x33});
    const std::vector<EnvEntry> entries = parseDotEnv("API_TOKEN=x\nPORT=80", random);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].isSecret);
    EXPECT_FALSE(entries[1].isSecret);
    // Random bytes of 0x33 with the version and variant bits set: 0x33 becomes 0x43 in the seventh
    // byte (version 4) and 0xB3 in the ninth (top bits 10).
    EXPECT_EQ(entries[0].id.string(), "33333333-3333-4333-B333-333333333333");
    const std::vector<EnvEntry> again = parseDotEnv("API_TOKEN=x", systemRandom());
    EXPECT_NE(again[0].id, parseDotEnv("API_TOKEN=x", systemRandom())[0].id);
}

TEST(DotEnvTextTest, SecretKeysBySubstring)
{
    // A match anywhere in the name counts, in either case, so names such as MONKEY_COUNT and
    // PASSENGER_LIMIT are flagged too. The table keeps that behaviour fixed.
    const std::pair<const char*, bool> cases[] = {
        {"my_api_url", true},  {"MONKEY_COUNT", true}, {"PASSENGER_LIMIT", true}, {"db_pwd", true},
        {"OAUTH_ID", true},    {"sentry_dsn", true},   {"REDIS_URL", true},       {"credentials", true},
        {"private_x", true},   {"secret", true},       {"PORT", false},           {"", false},
        {"DEBUG", false},      {"HOST_NAME", false},
    };
    for (const auto& [key, secret] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(isLikelySecretEnvKey(key), secret);
    }
}

TEST(DotEnvTextTest, SerialisesWithQuotingAndComments)
{
    // A backslash alone does not cause quoting, because the reader leaves backslashes in unquoted
    // values untouched. Once something else forces quotes, as the tab does in the row "tab and
    // backslash", backslashes must be doubled, since the reader then treats them as escapes. Line
    // breaks other than LF and CR are written as a backslash, u and four hex digits, so that the
    // entry stays on one line.
    const struct {
        const char* name;
        std::vector<EnvEntry> entries;
        std::string expected;
    } cases[] = {
        {"empty list", {}, ""},
        {"blank keys only", {entry("  ", "x", "c"), entry("\n", "y")}, ""},
        {"plain", {entry("FOO", "bar")}, "FOO=bar\n"},
        {"empty value", {entry("A", "")}, "A=\n"},
        {"key trimmed, value kept", {entry(" A\t", "v")}, "A=v\n"},
        {"space quotes", {entry("A", "a b")}, "A=\"a b\"\n"},
        {"windows path unquoted", {entry("P", "C:\\Users\\me")}, "P=C:\\Users\\me\n"},
        {"tab and backslash", {entry("A", "x\t\\y")}, "A=\"x\\t\\\\y\"\n"},
        {"quotes escaped", {entry("A", "say \"hi\"")}, "A=\"say \\\"hi\\\"\"\n"},
        {"equals quotes", {entry("A", "b=c")}, "A=\"b=c\"\n"},
        {"hash quotes", {entry("A", "#x")}, "A=\"#x\"\n"},
        {"single quote quotes", {entry("A", "it's")}, "A=\"it's\"\n"},
        {"line feed escaped", {entry("A", "1\n2")}, "A=\"1\\n2\"\n"},
        {"carriage return quoted", {entry("A", "1\r2")}, "A=\"1\\r2\"\n"},
        {"other breaks escaped", {entry("A", "1\v2\u20283")}, "A=\"1\\u000B2\\u20283\"\n"},
        {"no-break space at the end quoted", {entry("A", "x\u00A0")}, "A=\"x\u00A0\"\n"},
        {"no-break space inside unquoted", {entry("A", "x\u00A0y")}, "A=x\u00A0y\n"},
        {"comment line first", {entry("A", "1", "note")}, "# note\nA=1\n"},
        {"comment written as stored", {entry("A", "1", " note ")}, "#  note \nA=1\n"},
        {"blank comment skipped", {entry("A", "1", " \t ")}, "A=1\n"},
        {"multi-line comment", {entry("A", "1", "one\r\ntwo\nthree")}, "# one\n# two\n# three\nA=1\n"},
        {"order kept", {entry("B", "2"), entry("A", "1")}, "B=2\nA=1\n"},
        // Read from "export export A=1": written as it stands it would come back as the key "A".
        {"key starting with export and a space written after export", {entry("export A", "1"), entry("export", "2")},
         "export export A=1\nexport=2\n"},
        {"key starting with hash written after export", {entry("#A", "1", "c")}, "# c\nexport #A=1\n"},
        {"export keyword without a space kept", {entry("export\tA", "1"), entry("exporter", "2")},
         "export\tA=1\nexporter=2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serializeDotEnv(c.entries), c.expected);
    }
}

TEST(DotEnvTextTest, WrittenEntriesReadBackExactly)
{
    const std::vector<std::string> values = {
        "",          "plain",         "a b",           " lead",         "trail ",      "\tt\t",
        "a\nb",      "a\r\nb",        "\r",            "\\",            "\\n literal", "\"",
        "'single'",  "#hash",         "x #y",          "x\t#y",         "=",           "a=b",
        "\v",        "\f",            "\u0085",        "\u2028x\u2029", "\u00A0",      "\u3000mid\u3000",
        "caf\u00E9", "e\u0301",       "\\u2028",       "\"\\u0041\"",   "\U0001F511",  "end\\",
    };
    std::vector<EnvEntry> entries;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Every third entry has a comment with a leading space of its own: it is written with two
        // spaces after the hash, and the reader drops one. The entries between have none, so a
        // comment that leaked to the next key would show.
        entries.push_back(entry("K" + std::to_string(i), values[i], i % 3 == 0 ? " comment " + std::to_string(i) : ""));
    }
    const std::vector<EnvEntry> back = parseDotEnv(serializeDotEnv(entries), systemRandom());
    ASSERT_EQ(back.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE("value #" + std::to_string(i));
        EXPECT_EQ(back[i].key, entries[i].key);
        EXPECT_EQ(back[i].value, entries[i].value);
        EXPECT_EQ(back[i].comment, i % 3 == 0 ? " comment " + std::to_string(i) : "");
    }
}

TEST(DotEnvTextTest, WrittenCommentsReadBackAsTheyWere)
{
    // Line breaks come back as LF; everything else, blanks and empty lines included, as stored.
    const struct {
        const char* name;
        std::string comment;
        std::string readBack;
    } cases[] = {
        {"one line", "note", "note"},
        {"blanks at both ends", "\t note  ", "\t note  "},
        {"several lines", "step one\n  then two\nthree", "step one\n  then two\nthree"},
        {"empty lines inside and at the ends", "\na\n\nb\n", "\na\n\nb\n"},
        {"other line breaks", "a\r\nb\rc\u2028d", "a\nb\nc\nd"},
        {"a hash inside", "# not a key=1", "# not a key=1"},
        {"blank", " \t ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second entry has no comment, so a comment attached to the wrong key shows up. Empty
        // lines inside a comment must still be written with a hash: a bare empty line would clear
        // the comment read so far.
        const std::vector<EnvEntry> back =
            parseDotEnv(serializeDotEnv({entry("A", "1", c.comment), entry("B", "2")}), systemRandom());
        ASSERT_EQ(back.size(), 2U);
        EXPECT_EQ(back[0].comment, c.readBack);
        EXPECT_EQ(back[1].comment, "");
    }
}

TEST(DotEnvTextTest, KeysTheReaderWouldChangeReadBackOrRefuseTheWholeTextByName)
{
    // Keys starting with "#", "export " or a byte-order mark (dropped at the text's start) come back through the
    // "export " the writer puts before them.
    const std::vector<EnvEntry> kept = {entry("\uFEFFFIRST", "0"), entry("export A", "1"), entry("#B", "2"),
                                        entry("# C", "3"),          entry("export  D", "4"), entry("export", "5"),
                                        entry("#", "6")};
    const std::vector<EnvEntry> back = parseDotEnv(serializeDotEnv(kept), systemRandom());
    ASSERT_EQ(back.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(back[i].key, kept[i].key);
        EXPECT_EQ(back[i].value, kept[i].value);
    }

    // What no line can give back fails the text, naming the key, instead of leaving the entry out.
    const struct {
        std::string key;
        std::string value;
        // How the key appears in the description: LF, CR and NUL as two-character escapes, while
        // U+2028 stays as it is. The payload checked below holds the trimmed key with its real
        // characters.
        std::string named;
    } refused[] = {
        {"B=C", "1", "B=C"},
        {"A\nB", "1", "A\\nB"},
        {"A\rB", "1", "A\\rB"},
        {"A\u2028B", "1", "A\u2028B"},
        {std::string("A\0B", 3), "1", "A\\0B"},
        {"VALUE_NUL", std::string("x\0y", 3), "VALUE_NUL"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.named);
        // The good entry comes first: the call must still throw as a whole and hand back no
        // partial text.
        try {
            (void)serializeDotEnv({entry("GOOD", "1"), entry(c.key, c.value)});
            ADD_FAILURE() << "written";
        } catch (const SSHAndEnvError& error) {
            EXPECT_EQ(error.errorCase(), SSHAndEnvError::Case::unwritableEnvEntry);
            EXPECT_EQ(error.payload(), VornUnicodeText::trimmed(c.key));
            EXPECT_NE(error.description().find("\u201C" + c.named + "\u201D"), std::string::npos) << error.description();
            EXPECT_EQ(error.description().find('\n'), std::string::npos);
        }
    }
}

TEST(DotEnvTextTest, LinesLeftOutForANulAreCounted)
{
    std::size_t skipped = 99;
    using namespace std::string_literals;
    // Two lines hold a NUL, one in the value and one in the key; the line without equals and the
    // one with an empty key are not counted. The s suffix keeps the embedded NULs in the string.
    // Within single quotes, a backslash and a zero are two ordinary characters.
    const std::string text = "A=x\0y\nB=2\nC\0=1\nno equals\n=empty key\nD='\\0 is text'"s;
    const std::vector<EnvEntry> entries = parseDotEnv(text, VornSystemRandomSource::shared(), &skipped);
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[1].value, "\\0 is text");
    EXPECT_EQ(skipped, 2U);
    (void)parseDotEnv("A=1", VornSystemRandomSource::shared(), &skipped);
    EXPECT_EQ(skipped, 0U);
}

TEST(DotEnvTextTest, ReadingWhatWasWrittenGivesTheSameText)
{
    const std::vector<std::string> texts = {"export export A=1\nB=2\n", "export  export B=1\n",
                                            "export\texport C=1\n", "# c\nexport D = \"x y\"\n"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // The first pass may change the text; its result must then be stable. "export  export B=1"
        // loses one export and the blanks after it, giving the key "export B", which is written as
        // "export export B=1" and reads back the same.
        const std::string written = serializeDotEnv(parseDotEnv(text, systemRandom()));
        EXPECT_EQ(serializeDotEnv(parseDotEnv(written, systemRandom())), written);
    }
}

TEST(DotEnvTextTest, DiffComparesByKeyInScalarOrder)
{
    const std::vector<EnvEntry> vault = {entry("A", "1"), entry("B", "2")};
    const std::vector<EnvDiffEntry> diff = diffDotEnv(vault, "B=3\nC=4");
    // The status is seen from the vault: A, which only the vault has, is added, and C, which only
    // the text has, is removed. The vault's value comes first in each row, the text's second.
    const std::vector<EnvDiffEntry> expected = {
        {"A", "1", std::nullopt, EnvDiffStatus::added},
        {"B", "2", "3", EnvDiffStatus::changed},
        {"C", std::nullopt, "4", EnvDiffStatus::removed},
    };
    EXPECT_EQ(diff, expected);
}

TEST(DotEnvTextTest, DiffUsesLaterValuesAndIgnoresCommentsAndFlags)
{
    const std::vector<EnvEntry> vault = {entry("a", "x"), entry("_", "0"), entry("Z", "old"), entry("Z", "new", "c", true),
                                         entry("9", "n"), entry("E", "caf\u00E9")};
    // Within each side the last duplicate wins: the vault's Z is "new" and the text's a is "x", so
    // both are unchanged. The E values differ in bytes, one using U+00E9 and the other e with
    // U+0301.
    const std::vector<EnvDiffEntry> diff = diffDotEnv(vault, "# note\nZ=new\na=y\na=x\nE=cafe\u0301\n9=n");
    std::vector<std::string> keys;
    for (const EnvDiffEntry& d : diff) {
        keys.push_back(d.key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"9", "E", "Z", "_", "a"}));
    EXPECT_EQ(diff[0].status, EnvDiffStatus::unchanged);
    EXPECT_EQ(diff[1].status, EnvDiffStatus::unchanged); // canonically equal values
    EXPECT_EQ(diff[2].status, EnvDiffStatus::unchanged);
    EXPECT_EQ(diff[3].status, EnvDiffStatus::added);
    EXPECT_EQ(diff[4].status, EnvDiffStatus::unchanged);
    EXPECT_TRUE(diffDotEnv({}, "").empty());
}

TEST(DotEnvTextTest, DiffStatusRawValues)
{
    EXPECT_EQ(rawValue(EnvDiffStatus::removed), "removed");
    EXPECT_EQ(EnvDiffStatuses::fromRaw("changed"), EnvDiffStatus::changed);
    EXPECT_EQ(EnvDiffStatuses::fromRaw("Changed"), std::nullopt);
}

// Lines that make no entry cost nothing to keep: the text is read a line at a time, never held as scalars whole or
// as a list of its lines (which took twenty times its size).
TEST(DotEnvTextTest, LinesThatMakeNoEntryAreNotKept)
{
    std::string text;
    for (int i = 0; i < 1'000'000; ++i) {
        text += "=\n";
    }
    text += "LAST=1";
    std::vector<EnvEntry> entries;
    const auto heap = VornHeapPeak::during([&] { entries = parseDotEnv(text, systemRandom()); });
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].key, "LAST");
    // The measurement may be absent, in which case just the result is checked. The text is
    // 2,000,006 bytes long, so the peak has to stay below 500,001.
    if (heap) {
        EXPECT_LT(heap->peak, text.size() / 4);
    }
}

// A byte that starts no character stands for U+FFFD and never swallows the line break after it.
TEST(DotEnvTextTest, InvalidBytesBesideLineBreaks)
{
    // E2 80 cut short by LF gives one U+FFFD, and the LF still breaks. In B the E2 stands alone,
    // and C2 85 after it is U+0085, a break; E2 80 A8 is U+2028. The literal is split before C and
    // D because a hex escape would take those letters as further digits.
    EXPECT_EQ(parsed("A=a\xE2\x80\nB=b\xE2\xC2\x85" "C=c\xE2\x80\xA8" "D=\xF0\x9F"),
              (std::vector<Parsed>{{"A", "a\xEF\xBF\xBD", ""},
                                   {"B", "b\xEF\xBF\xBD", ""},
                                   {"C", "c", ""},
                                   {"D", "\xEF\xBF\xBD", ""}}));
}

namespace {

// The reader as it was when it decoded each line into scalars: the reference the byte-wise reader must agree with.
namespace ScalarReader {

using Text = std::u32string;
using TextView = std::u32string_view;

// Tab is a control character in Unicode, not a space separator, so it is tested on its own. U+00A0
// and U+3000 are blanks by this rule, while the zero-width space U+200B is not.
bool isBlank(char32_t c) { return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; }
// Each code point breaks by itself, so CR LF makes an extra empty line, which in parse clears a
// pending comment.
bool isLineBreak(char32_t c)
{
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}
TextView trimBlanks(TextView text)
{
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}
int hexValue(char32_t c)
{
    if (c >= U'0' && c <= U'9') {
        return static_cast<int>(c - U'0');
    }
    if (c >= U'a' && c <= U'f') {
        return static_cast<int>(c - U'a' + 10);
    }
    if (c >= U'A' && c <= U'F') {
        return static_cast<int>(c - U'A' + 10);
    }
    return -1;
}
// The index at points to the first digit. The four digits build the value from the left: 00e9
// gives 0, 0, 14, then 14 * 16 + 9 = 233, U+00E9. Fewer than four characters, a non-digit or a
// surrogate gives no value, and unquote then writes a plain u and goes on with the digits as
// ordinary text.
std::optional<char32_t> unicodeEscape(TextView text, std::size_t at)
{
    if (at + 4 > text.size()) {
        return std::nullopt;
    }
    char32_t value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<char32_t>(digit);
    }
    if (value >= 0xD800 && value <= 0xDFFF) {
        return std::nullopt;
    }
    return value;
}
// Expects a value already trimmed and picks the form by its first character. Text after a closing
// quote is dropped, and a missing closing quote lets the value run to the end.
Text unquote(TextView raw)
{
    if (raw.empty()) {
        return {};
    }
    if (raw.front() == U'"') {
        Text value;
        for (std::size_t i = 1; i < raw.size(); ++i) {
            const char32_t c = raw[i];
            if (c == U'"') {
                break;
            }
            if (c != U'\\') {
                value.push_back(c);
                continue;
            }
            if (++i >= raw.size()) {
                break;
            }
            switch (raw[i]) {
            case U'n':
                value.push_back(U'\n');
                break;
            case U'r':
                value.push_back(U'\r');
                break;
            case U't':
                value.push_back(U'\t');
                break;
            case U'u':
                if (const auto scalar = unicodeEscape(raw, i + 1)) {
                    value.push_back(*scalar);
                    // i stands on the u; four further puts it on the last digit, and the loop's
                    // own increment moves past it.
                    i += 4;
                } else {
                    value.push_back(U'u');
                }
                break;
            default:
                value.push_back(raw[i]);
            }
        }
        return value;
    }
    if (raw.front() == U'\'') {
        const TextView rest = raw.substr(1);
        // With no closing quote find gives npos, and substr then takes all the rest. Nothing is
        // escaped here, so 'it''s' ends at the second quote and gives the two letters before it.
        return Text(rest.substr(0, rest.find(U'\'')));
    }
    // A tab before a hash is looked for only when no space stands before a hash anywhere in the
    // value, so a, tab, #b #c is cut at the later space and keeps the tab and #b. A value that
    // begins with the hash is kept: K= #x was trimmed first, so no blank is left before the hash.
    std::size_t cut = raw.find(U" #");
    if (cut == TextView::npos) {
        cut = raw.find(U"\t#");
    }
    return cut == TextView::npos ? Text(raw) : Text(trimBlanks(raw.substr(0, cut)));
}
// The line must have a hash as its first non-blank character, or the remove_prefix after the loop
// would drop text or run past the end. It gets the untrimmed line, since blanks at the end belong
// to the comment.
TextView commentText(TextView line)
{
    while (!line.empty() && isBlank(line.front())) {
        line.remove_prefix(1);
    }
    line.remove_prefix(1);
    if (!line.empty() && line.front() == U' ') {
        line.remove_prefix(1);
    }
    return line;
}
std::vector<Parsed> parse(std::string_view text, std::size_t& skipped)
{
    std::vector<Parsed> entries;
    // Optional rather than an empty string, so that a bare # counts as a first, empty comment
    // line: # followed by #x gives a line feed and x.
    std::optional<Text> pendingComment;
    const auto visit = [&](TextView line) {
        const TextView untrimmed = line;
        line = trimBlanks(line);
        if (line.empty()) {
            pendingComment.reset();
            return;
        }
        if (line.front() == U'#') {
            if (pendingComment) {
                pendingComment->push_back(U'\n');
            } else {
                pendingComment.emplace();
            }
            pendingComment->append(commentText(untrimmed));
            return;
        }
        // Matches seven characters, the last a plain space. The prefix is removed once, so a
        // second export stays in the key.
        if (line.starts_with(U"export ")) {
            line = trimBlanks(line.substr(7));
        }
        const std::size_t equals = line.find(U'=');
        // Here and for an empty key the pending comment is left alone and goes to the next entry.
        if (equals == TextView::npos) {
            return;
        }
        const TextView key = trimBlanks(line.substr(0, equals));
        if (key.empty()) {
            return;
        }
        const Text value = unquote(trimBlanks(line.substr(equals + 1)));
        if (key.find(U'\0') != TextView::npos || value.find(U'\0') != Text::npos) {
            ++skipped;
            return;
        }
        entries.push_back({VornUnicodeText::utf8(key), VornUnicodeText::utf8(value),
                           pendingComment ? VornUnicodeText::utf8(*pendingComment) : std::string()});
        pendingComment.reset();
    };
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int64_t>(text.size());
    Text line;
    // No step in the loop header: U8_NEXT moves i on itself, past one character or one ill-formed
    // sequence, and gives a negative value for the latter.
    for (std::int64_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        const char32_t scalar = c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
        if (isLineBreak(scalar)) {
            visit(line);
            line.clear();
        } else {
            line.push_back(scalar);
        }
    }
    // The last line may have no break after it. If the text ends with a break, this visits an
    // empty line, which makes no entry.
    visit(line);
    return entries;
}

} // namespace ScalarReader

// The scalar reader keeps a byte-order mark at a line's start as part of the key, where
// parseDotEnv drops it, so texts holding one there cannot be compared this way.
void expectSameAsScalarReader(std::string_view text)
{
    std::size_t expectedSkipped = 0;
    const std::vector<Parsed> expected = ScalarReader::parse(text, expectedSkipped);
    std::size_t skipped = 0;
    std::vector<Parsed> actual;
    for (const EnvEntry& e : parseDotEnv(text, systemRandom(), &skipped)) {
        actual.push_back({e.key, e.value, e.comment});
    }
    EXPECT_EQ(actual, expected) << "text: " << ::testing::PrintToString(std::string(text));
    EXPECT_EQ(skipped, expectedSkipped) << "text: " << ::testing::PrintToString(std::string(text));
}

} // namespace

// The reader works on the UTF-8 text itself; it reads every line exactly as decoding it into scalars did.
TEST(DotEnvTextTest, ReadsAsTheScalarReaderDid)
{
    // Some rows are ill-formed UTF-8 of different kinds: overlong (C0 AF), an encoded surrogate
    // (ED A0 80), beyond U+10FFFF (F4 90 80 80) and cut short (E2 80). Both readers must give the
    // same number of U+FFFD for each.
    const std::string_view table[] = {
        "A=1", "export A = 'abc def' # note", "exportA=1", "export\tA=1", "EXPORT A=1", " export  A=1",
        "K=\"a\\\"b\\\\c\\nd\\re\\tf\\qg\" tail", "K=\"unclosed \\", "K=\"\\u00e9\\u20AC\\uD800\\u12G4\\u12\"",
        "K=\"\\u0000\"", "K='it''s'", "K='unclosed", "K=abc#def", "K=abc #def", "K=a\t#b #c", "K=a\t#b",
        "K=\\path\\to", "K=", "=x", "bare", " = ", "\xC2\xA0K\xC2\xA0=\xC2\xA0v\xC2\xA0", "\xE3\x80\x80K=v\xE3\x80\x80",
        "\xE1\x9A\x80K=\xE2\x80\xAFv", "K=\xE2\x80\x8Bv\xE2\x80\x8B", "# c1\n# c2\nK=v", "#c\n\nK=v", "#c\nnot a line\nK=v",
        "  #  spaced  \nK=v", "# a\r\nK=v", "#\nK=v", "K=v\rL=w\x0BM=x\x0CN=y\xC2\x85O=z\xE2\x80\xA8P=q\xE2\x80\xA9Q=r",
        "K=\xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\x91", "\xF0\x9F\x94\x91=\"\xF0\x9F\x94\x91\\\xF0\x9F\x94\x91\"",
        "K=a\xE2\x80\nB=b\xE2\xC2\x85", "K=\xFF\xFE", "K=\xED\xA0\x80", "K=\xC0\xAF", "K=\xF4\x90\x80\x80", "K=\xE2\x80",
        "K\0=v", std::string_view("K=a\0b", 5), std::string_view("K=\"a\0\"", 6), "K=\"\xC2\xA0\"", "K=\xC2\xA0#x",
        "K==v", "K=v=w", "\"K\"=v", "K = \" spaced \" ", "K=\"\\", "K=\"\\\\\"", "# only comment", "",
    };
    for (std::string_view text : table) {
        expectSameAsScalarReader(text);
    }
    // Every pair of these pieces, so each meets the others at a line's start, middle and end.
    const std::string_view pieces[] = {"A",  "=",  "\"", "'",       "\\",      "#",       " ",  "\t",       "\n",
                                       "\r", "u",  "0",  "\xC2\xA0", "\xC2\x85", "\xE2\x80\xA8", "\xC3\xA9", "\xFF",
                                       "\xE2\x80", "export ", std::string_view("\0", 1)};
    for (std::string_view first : pieces) {
        for (std::string_view second : pieces) {
            for (std::string_view third : pieces) {
                // The 20 pieces give 8,000 combinations and so 16,000 texts. The first text puts
                // three pieces into the value; the second puts one before the key, one between it
                // and the equals sign and one after that.
                expectSameAsScalarReader("K=" + std::string(first) + std::string(second) + std::string(third));
                expectSameAsScalarReader(std::string(first) + "K" + std::string(second) + "=" + std::string(third));
            }
        }
    }
}

// A long line costs about its own size: it is read where it stands, not decoded into four bytes a character and
// copied again. The editor's paste parses up to 64 MiB this way.
TEST(DotEnvTextTest, ALongLineCostsAboutItsOwnSize)
{
    constexpr std::size_t length = std::size_t{4} << 20;
    const std::string body(length, 'x');
    const std::string texts[] = {"K=" + body + "\n", "K=\"" + body + "\"\n", "# " + body + "\nK=v\n"};
    for (const std::string& text : texts) {
        std::vector<EnvEntry> entries;
        const auto heap = VornHeapPeak::during([&] { entries = parseDotEnv(text, systemRandom()); });
        ASSERT_EQ(entries.size(), 1U);
        // For the two value texts the sum is the body alone, length + 1 - 1. For the comment text
        // it is the body plus the one-byte value v, length + 1.
        EXPECT_EQ(entries[0].value.size() + entries[0].comment.size(), length + 1 - (text[0] == '#' ? 0 : 1));
        if (heap) {
            // Twice the length is 8 MiB, while four bytes a character would take 16 MiB for the 4
            // MiB body.
            EXPECT_LT(heap->peak, 2 * length) << text.substr(0, 3);
        }
    }
}

// A byte-order mark that an editor put first is no part of the first key, with or without "export" before it.
TEST(DotEnvTextTest, ALeadingByteOrderMarkIsDropped)
{
    EXPECT_EQ(parsed("\xEF\xBB\xBFK=v\n"), (std::vector<Parsed>{{"K", "v", ""}}));
    EXPECT_EQ(parsed("\xEF\xBB\xBF" "export K=v\nL=w\n"), (std::vector<Parsed>{{"K", "v", ""}, {"L", "w", ""}}));
    // At the start of any line, as at the text's; further in, and after "export ", where the writer puts a key's
    // own, the character is part of the text.
    EXPECT_EQ(parsed("K=v\n\xEF\xBB\xBFL=w\n"), (std::vector<Parsed>{{"K", "v", ""}, {"L", "w", ""}}));
    EXPECT_EQ(parsed("K=v\n\xEF\xBB\xBF" "export \xEF\xBB\xBFL=w\nM=\xEF\xBB\xBFx\n"),
              (std::vector<Parsed>{{"K", "v", ""}, {"\xEF\xBB\xBFL", "w", ""}, {"M", "\xEF\xBB\xBFx", ""}}));
    EXPECT_EQ(parsed("K=v\n\xEF\xBB\xBF# note\nL=w\n"), (std::vector<Parsed>{{"K", "v", ""}, {"L", "w", "note"}}));
}

// Entries are kept while what they take stays within the budget of the text's size; past it the rest are counted,
// not kept. Short lines make entries of many times their size, long values about their own.
TEST(DotEnvTextTest, EntriesPastTheBudgetAreCountedNotKept)
{
    // With no floor the limit depends on the text alone: the short lines come to 510 bytes, which
    // allows about 1,020 for 40 entries, each holding an id and three strings.
    const ImportReport::Allowance noFloor{.timesInput = 2, .floorBytes = 0};
    std::string shortLines;
    std::string longValues;
    for (int line = 0; line < 40; ++line) {
        shortLines += "K" + std::to_string(line) + "=v\n# note\n";
        longValues += "K" + std::to_string(line) + "=" + std::string(1000, 'v') + "\n";
    }
    ImportExportEngine::DotEnvLeftOut leftOut;
    const std::vector<EnvEntry> kept = parseDotEnv(shortLines, systemRandom(), leftOut, noFloor);
    ASSERT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), 40U);
    EXPECT_EQ(kept.size() + leftOut.overBudget, 40U);
    // What is kept is an unbroken run from the start: the last key's number is the count less one.
    EXPECT_EQ(kept.back().key, "K" + std::to_string(kept.size() - 1));
    EXPECT_EQ(leftOut.nulLines, 0U);
    // The overload that counts skipped lines counts these too; the default budget keeps them all.
    std::size_t skipped = 0;
    EXPECT_EQ(ImportExportEngine::parseDotEnvLines(shortLines, &skipped).size(), 40U);
    EXPECT_EQ(skipped, 0U);

    // The same leftOut is used again and has to come back as zero, so a parse must overwrite the
    // counts of the one before.
    EXPECT_EQ(parseDotEnv(longValues, systemRandom(), leftOut, noFloor).size(), 40U);
    EXPECT_EQ(leftOut.overBudget, 0U);
}

// A text of the shortest entries keeps, at its peak, no more than the budget allows beside the text: the list's room
// is counted as it is taken, with its old block while it grows, not only the entries in it.
TEST(DotEnvTextTest, TheShortestEntriesPeakWithinTheBudget)
{
    const ImportReport::Allowance allowance{.timesInput = 2, .floorBytes = std::size_t{1} << 20};
    std::string text;
    // Three bytes a line reach 3 MiB after 1,048,576 lines; the limit checked below is then 2 * 3
    // MiB + 1 MiB = 7 MiB.
    while (text.size() < (std::size_t{3} << 20)) {
        text += "a=\n";
    }
    ImportExportEngine::DotEnvLeftOut leftOut;
    std::vector<EnvEntry> kept;
    const auto heap = VornHeapPeak::during([&] { kept = parseDotEnvLines(text, leftOut, allowance); });
    // The peak alone would also be low if the parser gave up early, so a fair number of entries
    // must have been kept.
    EXPECT_GT(kept.size(), 10'000U);
    EXPECT_GT(leftOut.overBudget, 0U);
    if (heap) {
        EXPECT_LE(heap->peak, 2 * text.size() + allowance.floorBytes);
    }
}
