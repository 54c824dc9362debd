/*
 * Tests the tables that give each error case its name, log line and English and Turkish texts.
 * Whether a table is whole is settled while compiling, so a bad one stops the build before any
 * test runs. At run time a row is looked up by case, one of its texts is chosen, and named
 * placeholders are filled from the fields passed in.
 */
#include "vornkit/core/VornErrorTable.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

enum class VornErrorTableTestCase { first, second, third };

using TableTestRow = VornErrorCaseRow<VornErrorTableTestCase>;

// An empty log line or Turkish text is allowed in a whole table, because both fall back to the
// English text.
constexpr std::array<TableTestRow, 3> wholeTableTestRows {{
    {VornErrorTableTestCase::first, "first", "", "First {path}.", "Birinci {path}."},
    {VornErrorTableTestCase::second, "second", "second failed: {detail}", "Second.", "İkinci."},
    {VornErrorTableTestCase::third, "third", "", "Third.", ""},
}};
static_assert(vornErrorTableIsWhole(wholeTableTestRows));

// Declared one row longer than written: the missing row is value-initialised and repeats the first case.
constexpr std::array<TableTestRow, 3> shortTableTestRows {{
    {VornErrorTableTestCase::first, "first", "", "First.", ""},
    {VornErrorTableTestCase::second, "second", "", "Second.", ""},
}};
static_assert(!vornErrorTableIsWhole(shortTableTestRows));

// The cases differ here and only the name repeats, so this fails for another reason than the short
// table above.
constexpr std::array<TableTestRow, 2> repeatedNameTestRows {{
    {VornErrorTableTestCase::first, "same", "", "First.", ""},
    {VornErrorTableTestCase::second, "same", "", "Second.", ""},
}};
static_assert(!vornErrorTableIsWhole(repeatedNameTestRows));

} // namespace

TEST(VornErrorTableTest, FillsNamedPlaceholdersInOnePass)
{
    struct Case {
        const char* label;
        std::string text;
        std::vector<VornTextField> fields;
        std::string expected;
    };
    // Inserted values are not scanned again, so a detail of "{path}" stays as it is even when a
    // path field is present. Braces that form no known name are kept: in "{{path}" the first brace
    // remains and the placeholder after it is filled, giving "{p". With two fields of one name,
    // the first wins.
    const std::vector<Case> cases = {
        {"no placeholder", "Vault store error.", {{"path", "/tmp/a"}}, "Vault store error."},
        {"no fields", "Text {path}.", {}, "Text {path}."},
        {"one placeholder", "Vault file not found at {path}.", {{"path", "/tmp/v.vornvault"}},
         "Vault file not found at /tmp/v.vornvault."},
        {"placeholder at both ends", "{a}-{b}", {{"a", "1"}, {"b", "2"}}, "1-2"},
        {"same placeholder twice", "{n} of {n}", {{"n", "7"}}, "7 of 7"},
        {"fields in any order", "{from} -> {to}", {{"to", "2.0.0"}, {"from", "1.0.0"}}, "1.0.0 -> 2.0.0"},
        {"value naming a placeholder stays literal", "Failed: {detail} at {path}",
         {{"detail", "{path}"}, {"path", "/x"}}, "Failed: {path} at /x"},
        {"value holding braces stays literal", "[{detail}]", {{"detail", "{{detail}}"}}, "[{{detail}}]"},
        {"unknown name stays", "Keep {other} and {path}", {{"path", "p"}}, "Keep {other} and p"},
        {"empty braces stay", "A {} B", {{"", "x"}}, "A {} B"},
        {"unclosed brace stays", "Tail {path", {{"path", "p"}}, "Tail {path"},
        {"lone closing brace stays", "a } b {path}", {{"path", "p"}}, "a } b p"},
        {"doubled opening brace", "{{path}", {{"path", "p"}}, "{p"},
        {"empty value", "Touch ID is unavailable: {detail}", {{"detail", ""}}, "Touch ID is unavailable: "},
        {"first of two values with one name", "{x}", {{"x", "first"}, {"x", "second"}}, "first"},
        {"Turkish around placeholders", "“{name}” değişkeni için şğüıöç", {{"name", "KEY"}},
         "“KEY” değişkeni için şğüıöç"},
        {"value with a NUL byte", "v={value}.", {{"value", std::string_view("a\0b", 3)}}, std::string("v=a\0b.", 6)},
        {"empty text", "", {{"path", "p"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The NUL row needs explicit lengths on both sides, since a plain literal would end at the
        // NUL: three characters go in and six are expected back.
        EXPECT_EQ(vornFillText(c.text, std::span<const VornTextField>(c.fields)), c.expected);
    }
}

TEST(VornErrorTableTest, NoteIsParenthesisedOrNothing)
{
    EXPECT_EQ(vornErrorNote(""), "");
    // The leading blank belongs to the note, so it can be appended directly to a log line, and an
    // empty note adds nothing at all.
    EXPECT_EQ(vornErrorNote("line 3"), " (line 3)");
    EXPECT_EQ(vornErrorNote("{path}"), " ({path})");
}

TEST(VornErrorTableTest, RowsGiveTheirLogLineAndTexts)
{
    const TableTestRow& first = vornErrorRow<VornErrorTableTestCase>(wholeTableTestRows, VornErrorTableTestCase::first);
    EXPECT_EQ(first.name, "first");
    // No log line of its own: the English text is the log line.
    EXPECT_EQ(vornErrorLogLine(first, {{"path", "/a"}}), "First /a.");
    EXPECT_EQ(vornErrorText(first, VornLanguage::en, {{"path", "/a"}}), "First /a.");
    EXPECT_EQ(vornErrorText(first, VornLanguage::tr, {{"path", "/a"}}), "Birinci /a.");

    const TableTestRow& second = vornErrorRow<VornErrorTableTestCase>(wholeTableTestRows, VornErrorTableTestCase::second);
    // This row has its own log line, so the English "Second." is not used. The value equals its
    // own placeholder, which would never settle if filling were repeated.
    EXPECT_EQ(vornErrorLogLine(second, {{"detail", "{detail}"}}), "second failed: {detail}");
    EXPECT_EQ(vornErrorText(second, VornLanguage::tr), "İkinci.");

    // A row without Turkish shows its English text in Turkish.
    const TableTestRow& third = vornErrorRow<VornErrorTableTestCase>(wholeTableTestRows, VornErrorTableTestCase::third);
    EXPECT_EQ(vornErrorText(third, VornLanguage::tr), "Third.");
}
