/*
 * Checks the texts made for people from raw numbers, namely sizes, rates and durations, along with
 * the savings percentage and the quoting of CSV fields. Most tests run a table of inputs against
 * exact strings, with the entries crowded around the points where a unit changes or rounding tips
 * over. The last test repeats some of them under a German locale, whose decimal comma must not
 * show up in the output.
 */
#include "vornkit/utilities/VornByteFormatter.h"

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>

#include <gtest/gtest.h>

TEST(VornByteFormatterTest, FormatsSizesInDecimalUnits)
{
    struct Case {
        std::int64_t bytes;
        const char* expected;
    };
    // The unit is picked from the exact size before rounding: 999'999 is below a million, so it
    // stays in KB and 999.999 rounds to "1000.0 KB". KB and MB carry one decimal, GB and TB two,
    // and TB is the largest unit, so larger sizes just grow in number. Negative sizes read as
    // zero.
    const Case cases[] = {
        {0, "0 B"},
        {999, "999 B"},
        {-5, "0 B"},
        {std::numeric_limits<std::int64_t>::min(), "0 B"},
        {1000, "1.0 KB"},
        {1500, "1.5 KB"},
        {1049, "1.0 KB"},
        {999'999, "1000.0 KB"},
        {1'000'000, "1.0 MB"},
        {999'999'999, "1000.0 MB"},
        {1'500'000'000, "1.50 GB"},
        {999'999'999'999, "1000.00 GB"},
        {1'000'000'000'000, "1.00 TB"},
        {2'345'000'000'000'000, "2345.00 TB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(VornByteFormatter::format(c.bytes), c.expected);
    }
}

TEST(VornByteFormatterTest, FormatsRates)
{
    struct Case {
        double rate;
        const char* expected;
    };
    // Whole bytes round halves up, so 0.5 gives "1 B/s". The unit is again chosen first, which is
    // why 999.6 becomes "1000 B/s" and not "1.0 KB/s". NaN and negative rates read as zero.
    const Case cases[] = {
        {0, "0 B/s"},
        {-3, "0 B/s"},
        {std::nan(""), "0 B/s"},
        {999.4, "999 B/s"},
        {999.6, "1000 B/s"},
        {0.5, "1 B/s"},
        {1500, "1.5 KB/s"},
        {999'999, "1000.0 KB/s"},
        {1'250'000, "1.2 MB/s"}, // 1.25 is exact in binary: printf-style rounding keeps the even digit
        {2.5e9, "2.50 GB/s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(VornByteFormatter::formatRate(c.rate), c.expected);
    }
}

TEST(VornByteFormatterTest, FormatsDurations)
{
    struct Case {
        double seconds;
        const char* expected;
    };
    // Seconds are rounded before being split: 3599.5 becomes 3600 and gains an hour field, while
    // 3599.4 stays at "59:59". Hours never roll over into days, so 90'061, which is 25 * 3600 +
    // 61, gives "25:01:01".
    const Case cases[] = {
        {0, "00:00"},  {59.5, "01:00"},     {61, "01:01"},         {3599.4, "59:59"},
        {3599.5, "1:00:00"}, {-10, "00:00"}, {-0.4, "00:00"}, {90'061, "25:01:01"}, {360'000, "100:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(VornByteFormatter::formatDuration(c.seconds), c.expected);
    }
}

TEST(VornByteFormatterTest, SavingsPercent)
{
    // An original size of zero or less gives 0, which avoids a division by zero.
    EXPECT_EQ(VornByteFormatter::savingsPercent(0, 5), 0.0);
    EXPECT_EQ(VornByteFormatter::savingsPercent(-10, 5), 0.0);
    EXPECT_EQ(VornByteFormatter::savingsPercent(200, 50), 75.0);
    // Growth shows as a negative saving: (100 - 150) / 100 is -50 percent.
    EXPECT_EQ(VornByteFormatter::savingsPercent(100, 150), -50.0);
}

TEST(VornByteFormatterTest, CsvFieldsAreQuotedAndDefused)
{
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    // Every field is quoted and inner quotes are doubled. An apostrophe goes in front when the
    // first character is one a spreadsheet may take as the start of a formula, so "=..." gains one
    // while "a=b" does not.
    const Case cases[] = {
        {"empty", "", "\"\""},
        {"plain", "GitHub", "\"GitHub\""},
        {"digit first", "42 items", "\"42 items\""},
        {"formula", "=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"plus", "+1-555", "\"'+1-555\""},
        {"minus", "-2+3", "\"'-2+3\""},
        {"at", "@SUM(A1)", "\"'@SUM(A1)\""},
        {"tab", "\tcmd", "\"'\tcmd\""},
        {"carriage return", "\rcmd", "\"'\rcmd\""},
        {"quote inside", "say \"hi\"", "\"say \"\"hi\"\"\""},
        {"formula sign later", "a=b", "\"a=b\""},
        {"comma and line break kept", "a,b\nc", "\"a,b\nc\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VornByteFormatter::csvSafeField(c.input), c.expected);
    }
}

TEST(VornByteFormatterTest, DecimalPointDoesNotFollowTheLocale)
{
    // Copied into a string at once, because a later setlocale call may overwrite the text behind
    // the returned pointer.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale(LC_ALL, "de_DE.utf8") == nullptr) {
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/install-deps generates it)";
    }
    // Without a decimal comma in force, the checks below would pass without proving anything.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    // Both the C and the C++ locale are switched, so neither printf-style nor stream formatting
    // can pass by luck.
    const std::locale previousGlobal = std::locale::global(std::locale("de_DE.UTF-8"));

    EXPECT_EQ(VornByteFormatter::format(1500), "1.5 KB");
    EXPECT_EQ(VornByteFormatter::format(1'234'567), "1.2 MB");
    EXPECT_EQ(VornByteFormatter::format(1'500'000'000), "1.50 GB");
    EXPECT_EQ(VornByteFormatter::format(1'234'567'890'123), "1.23 TB");
    EXPECT_EQ(VornByteFormatter::formatRate(2.5e9), "2.50 GB/s");
    EXPECT_EQ(VornByteFormatter::formatRate(12'345), "12.3 KB/s");
    EXPECT_EQ(VornByteFormatter::formatDuration(90'061), "25:01:01");
    EXPECT_EQ(VornByteFormatter::format(999), "999 B"); // no thousands grouping either

    // Setting a named global C++ locale also sets the C locale, so the saved C locale has to be
    // restored last.
    std::locale::global(previousGlobal);
    std::setlocale(LC_ALL, previousC.c_str());
}
