/*
 * Table-driven tests for the functions that turn credit amounts, byte counts and budget limits
 * into text, and limit text back into a number. Each table row is one input with its expected
 * result, and SCOPED_TRACE puts the input into the failure message so a broken row can be found.
 * Credits follow the language passed in, while byte sizes and editable limits keep a dot as the
 * decimal mark. The last test feeds the output of editableNumberText into parseLimitInput, so a
 * change to the rounding or parsing of one has to be checked against the other.
 */
#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "vornkit/credits/ui/VornCreditsUIFormatter.h"

namespace {

using namespace VornCreditsUIFormatter;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

TEST(VornCreditsUIFormatterTest, FormatsCreditsWithTheLanguagesSeparators)
{
    struct Case {
        double value;
        const char* en;
        const char* tr;
    };
    // Below 100, two decimals are kept and trailing zeros dropped (7.5, not 7.50); from 100 up the
    // amount is rounded to a whole number and grouped, so 1234.56 becomes 1,235. Not-a-number,
    // infinity and negatives read as 0. The last two rows fix the rounding: 0.125 is an exact
    // binary tie and goes to the even digit, 0.12, while 0.135 is stored slightly above the tie
    // and becomes 0.14.
    const Case cases[] = {
        {notANumber, "0", "0"},          {infinity, "0", "0"},          {-5, "0", "0"},
        {0.004, "0", "0"},        {7.004, "7", "7"},        {7.25, "7.25", "7,25"},
        {7.5, "7.5", "7,5"},      {0.05, "0.05", "0,05"},   {99.5, "99.5", "99,5"},
        {99.999, "100", "100"},   {100, "100", "100"},      {1234.56, "1,235", "1.235"},
        {2500, "2,500", "2.500"}, {0.125, "0.12", "0,12"},  {0.135, "0.14", "0,14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formatCredits(c.value, VornLanguage::en), c.en);
        EXPECT_EQ(formatCredits(c.value, VornLanguage::tr), c.tr);
    }
}

TEST(VornCreditsUIFormatterTest, CreditSeparatorsIgnoreTheProcessLocale)
{
    // A Qt program sets the C locale from the environment; the text must still follow the language passed in.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // The current name was copied into a string first, because a later setlocale call may
    // overwrite the buffer it returned. The German locale is tried when the Turkish one is not
    // installed, and either gives a decimal comma.
    const bool haveTurkish = std::setlocale(LC_ALL, "tr_TR.UTF-8") != nullptr ||
                             std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(formatCredits(7.25, VornLanguage::en), "7.25");
    EXPECT_EQ(formatCredits(1234.56, VornLanguage::en), "1,235");
    EXPECT_EQ(editableNumberText(2.5), "2.50");
    EXPECT_EQ(formatBytes(1610612736), "1.5 GB");
    EXPECT_EQ(parseLimitInput("12.5"), (VornLimitInput{true, 12.5}));
    // The locale is process-wide, so it is put back before GTEST_SKIP leaves the function; the
    // checks above use EXPECT, not ASSERT, so that a failure still reaches this line.
    std::setlocale(LC_ALL, saved.c_str());
    if (!haveTurkish) {
        GTEST_SKIP() << "no comma-decimal C locale installed; checked under the default locale only";
    }
}

TEST(VornCreditsUIFormatterTest, OtherLanguagesUseTheirOwnSeparators)
{
    EXPECT_EQ(formatCredits(7.25, VornLanguage::de), "7,25");
    EXPECT_EQ(formatCredits(1234.56, VornLanguage::ptBR), "1.235");
    EXPECT_EQ(formatCredits(7.25, VornLanguage::zhHant), "7.25");
}

TEST(VornCreditsUIFormatterTest, FormatsBytesInBinaryUnits)
{
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    // The unit is picked from the byte count before rounding: 1073741823 is one byte short of a
    // gigabyte, stays in megabytes and rounds to 1024 MB. Zero and negatives give an empty text.
    const Case cases[] = {
        {0, ""},
        {-1, ""},
        {std::numeric_limits<std::int64_t>::min(), ""},
        {1, "0 MB"},
        {1048576, "1 MB"},
        {1073741823, "1024 MB"},
        {1073741824, "1.0 GB"},
        {1610612736, "1.5 GB"},
        {std::numeric_limits<std::int64_t>::max(), "8589934592.0 GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(formatBytes(c.bytes), c.text);
    }
}

TEST(VornCreditsUIFormatterTest, ParsesLimitInput)
{
    struct Case {
        const char* input;
        VornLimitInput expected;
    };
    // Valid with no value means no limit, which covers blank text, every form of zero and 1e-400,
    // which underflows to zero; 1e400 overflows and is refused. Plain spaces inside a number are
    // dropped, but the two-byte no-break space is not. That literal is split in two because a hex
    // escape would otherwise take the following zeros as further digits.
    const Case cases[] = {
        {"", {true, std::nullopt}},
        {"   ", {true, std::nullopt}},
        {" \n\t", {true, std::nullopt}},
        {"0", {true, std::nullopt}},
        {"0.0", {true, std::nullopt}},
        {"-0", {true, std::nullopt}},
        {"12,5", {true, 12.5}},
        {" 1 000 ", {true, 1000.0}},
        {"1e3", {true, 1000.0}},
        {"+7", {true, 7.0}},
        {".5", {true, 0.5}},
        {"5.", {true, 5.0}},
        {"1e-400", {true, std::nullopt}},
        {"1,000.5", {false, std::nullopt}},
        {"-3", {false, std::nullopt}},
        {"abc", {false, std::nullopt}},
        {"12abc", {false, std::nullopt}},
        {"nan", {false, std::nullopt}},
        {"inf", {false, std::nullopt}},
        {"1e400", {false, std::nullopt}},
        {"0x10", {false, std::nullopt}},
        {"1e", {false, std::nullopt}},
        {"--1", {false, std::nullopt}},
        {".", {false, std::nullopt}},
        {"1\xC2\xA0" "000", {false, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const VornLimitInput result = parseLimitInput(c.input);
        EXPECT_EQ(result.valid, c.expected.valid);
        EXPECT_EQ(result.value, c.expected.value);
    }
}

TEST(VornCreditsUIFormatterTest, FillsEditableLimitText)
{
    struct Case {
        std::optional<double> value;
        const char* text;
    };
    // Rounding to two decimals comes before the choice of form: 24.996 rounds to 25.00 and prints
    // as 25, while 2.5 keeps both decimals. No grouping is used, even for 1e20.
    const Case cases[] = {
        {std::nullopt, ""}, {0.0, ""},       {-2.0, ""},      {notANumber, ""},       {infinity, ""},
        {25.0, "25"},       {25.004, "25"},  {24.996, "25"},  {0.001, "0"},    {2.5, "2.50"},
        {0.25, "0.25"},     {1500.0, "1500"}, {1e20, "100000000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or(-1));
        EXPECT_EQ(editableNumberText(c.value), c.text);
    }
}

TEST(VornCreditsUIFormatterTest, TinyLimitReadsBackAsNoLimit)
{
    // 0.001 is written as 0, and 0 parses as no limit. 12.345 is stored slightly above the tie, is
    // written as 12.35 and comes back as that rounded value.
    EXPECT_EQ(parseLimitInput(editableNumberText(0.001)), (VornLimitInput{true, std::nullopt}));
    EXPECT_EQ(parseLimitInput(editableNumberText(12.345)), (VornLimitInput{true, 12.35}));
}

} // namespace
