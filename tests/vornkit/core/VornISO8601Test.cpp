/*
 * Pins down the text form of instants: which strings are read and to what moment, what is written
 * back, and where fractions of a second go. Expected instants are built from calendar fields by a
 * small helper, not by the parser, so reading and writing are first checked apart and only later
 * chained into round trips. Malformed text is put through both the throwing and the
 * optional-returning entry point. The closing tests cover conversion to the narrower nanosecond
 * clock and the form with milliseconds.
 */
#include "vornkit/core/VornISO8601.h"

#include <gtest/gtest.h>

using namespace std::chrono;
using VornISO8601::TimePoint;

namespace {

// Takes UTC fields and does not validate them: sys_days turns 2025-02-30 into 2 March without
// complaint, so pass real dates.
TimePoint at(int y, unsigned m, unsigned d, int hh, int mm, int ss)
{
    return TimePoint(sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss});
}

} // namespace

TEST(VornISO8601Test, FormatsUtcToTheWholeSecond)
{
    EXPECT_EQ(VornISO8601::format(at(2026, 1, 2, 3, 4, 5)), "2026-01-02T03:04:05Z");
    // The fraction is cut off, not rounded: 5.999 s stays at second 05.
    EXPECT_EQ(VornISO8601::format(at(2026, 1, 2, 3, 4, 5) + milliseconds(999)), "2026-01-02T03:04:05Z");
    EXPECT_EQ(VornISO8601::format(TimePoint{}), "1970-01-01T00:00:00Z");
    // Before the epoch the fraction still goes towards the past.
    EXPECT_EQ(VornISO8601::format(TimePoint{} - milliseconds(1)), "1969-12-31T23:59:59Z");
    EXPECT_EQ(VornISO8601::format(at(2024, 2, 29, 23, 59, 59)), "2024-02-29T23:59:59Z");
}

TEST(VornISO8601Test, ParsesZuluAndOffsets)
{
    const TimePoint expected = at(2025, 1, 5, 9, 0, 0);
    EXPECT_EQ(VornISO8601::parse("2025-01-05T09:00:00Z"), expected);
    EXPECT_EQ(VornISO8601::parse("2025-01-05t09:00:00z"), expected);
    // The offset is subtracted to reach UTC: 12:00 at +03:00 is 09:00.
    EXPECT_EQ(VornISO8601::parse("2025-01-05T12:00:00+03:00"), expected);
    // A negative offset adds, and the colon may be left out: 04:30 plus 4 h 30 min is 09:00.
    EXPECT_EQ(VornISO8601::parse("2025-01-05T04:30:00-0430"), expected);
    EXPECT_EQ(VornISO8601::parse("2025-01-05T09:00:00+00:00"), expected);
}

TEST(VornISO8601Test, RefusesMalformedDates)
{
    // The last two entries have good fields but no instant that fits: 0001-01-01T00:00:00 at
    // +00:01 is 23:59 in year 0, and 9999-12-31T23:59:59 at -00:01 is 00:00:59 in year 10000. The
    // range check therefore has to follow the offset arithmetic.
    const char* bad[] = {
        "",
        "2025-01-05",
        "2025-01-05T09:00:00",      // no zone
        "2025-01-05 09:00:00Z",     // space for T
        "2025-01-05T09:00:00.123Z", // fraction
        "2025-02-30T09:00:00Z",     // no such day
        "2025-13-01T09:00:00Z",
        "2025-01-05T24:00:00Z",
        "2025-01-05T09:60:00Z",
        "2025-01-05T09:00:60Z",
        "2025-1-05T09:00:00Z",
        "2025-01-05T09:00:00Zjunk",
        "2025-01-05T09:00:00+3:00",
        "2025-01-05T09:00:00+24:00",
        "+025-01-05T09:00:00Z",
        "2025-01-05T09:00:00\xC2\xA0Z",
        "0000-01-01T00:00:00Z",      // no year 0 in the calendar the files use
        "0001-01-01T00:00:00+00:01", // an offset carrying the instant before year 1
        "9999-12-31T23:59:59-00:01", // or after year 9999
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // Both entry points must refuse the same text, one by throwing and the other by returning
        // nothing.
        EXPECT_THROW((void)VornISO8601::parse(text), VornISO8601::ParseError);
        EXPECT_FALSE(VornISO8601::tryParse(text).has_value());
    }
}

TEST(VornISO8601Test, HoldsEveryYearTheFourDigitFormWrites)
{
    // Far beyond what a nanosecond clock holds (1677 to 2262): a date another tool wrote must read and write back.
    for (const char* text : {"0001-01-01T00:00:00Z", "1066-10-14T09:00:00Z", "2262-04-12T00:00:00Z",
                             "3000-01-01T00:00:00Z", "9999-12-31T23:59:59Z"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(VornISO8601::format(VornISO8601::parse(text)), text);
    }
    // Order and distance would go wrong if the count behind TimePoint overflowed, even where a
    // round trip happened to survive.
    EXPECT_LT(VornISO8601::parse("0001-01-01T00:00:00Z"), VornISO8601::parse("1677-01-01T00:00:00Z"));
    EXPECT_EQ(VornISO8601::parse("3000-01-01T00:00:00Z") - VornISO8601::parse("2999-12-31T00:00:00Z"), hours(24));
}

TEST(VornISO8601Test, AcceptsTheWholeRangeOfTheClock)
{
    // These two are the last and the first midnight that a signed 64-bit count of nanoseconds
    // around 1970 can hold.
    EXPECT_EQ(VornISO8601::format(VornISO8601::parse("2262-04-11T00:00:00Z")), "2262-04-11T00:00:00Z");
    EXPECT_EQ(VornISO8601::format(VornISO8601::parse("1677-09-22T00:00:00Z")), "1677-09-22T00:00:00Z");
    // 23:59 is the widest offset, as +24:00 is refused; midnight at -23:59 becomes 23:59 UTC on
    // the same day.
    EXPECT_EQ(VornISO8601::format(VornISO8601::parse("2000-01-01T00:00:00-23:59")), "2000-01-01T23:59:00Z");
}

TEST(VornISO8601Test, ParseErrorSaysWhatWasWrong)
{
    // Caught by hand because the message is examined; EXPECT_THROW would check the type alone.
    try {
        (void)VornISO8601::parse("2025-02-30T09:00:00Z");
        FAIL() << "accepted February 30";
    } catch (const VornISO8601::ParseError& e) {
        EXPECT_NE(std::string(e.what()).find("calendar date"), std::string::npos) << e.what();
    }
}

TEST(VornISO8601Test, WholeSecondsMakesWrittenAndReadDatesEqual)
{
    const TimePoint reading = at(2026, 3, 4, 5, 6, 7) + microseconds(654321);
    const TimePoint kept = VornISO8601::wholeSeconds(reading);
    EXPECT_EQ(kept, at(2026, 3, 4, 5, 6, 7));
    EXPECT_EQ(VornISO8601::parse(VornISO8601::format(kept)), kept);
    // Shows why a caller needs wholeSeconds: the unrounded reading comes back 654321 microseconds
    // earlier than it was.
    EXPECT_NE(VornISO8601::parse(VornISO8601::format(reading)), reading);
    // Rounds down, not towards zero: -1 ms becomes -1 s, the same way format goes, so the two
    // agree before the epoch too.
    EXPECT_EQ(VornISO8601::wholeSeconds(TimePoint{} - milliseconds(1)), TimePoint{} - seconds(1));
}

TEST(VornISO8601TimePointTest, OnlyDatesTheNanosecondClockHoldsConvert)
{
    struct Case {
        const char* text;
        bool converts;
    };
    // The limits are 2^63 ns, about 9223372036.85 s, either side of 1970. That reaches back to
    // 00:12:43.145, so second 43 is out and 44 is in, and forward to 23:47:16.854, so 16 is in and
    // 17 is out.
    for (const Case& c : {Case {"1677-09-21T00:12:43Z", false}, Case {"1677-09-21T00:12:44Z", true},
                          Case {"2026-01-02T03:04:05Z", true}, Case {"2262-04-11T23:47:16Z", true},
                          Case {"2262-04-11T23:47:17Z", false}, Case {"0001-01-01T00:00:00Z", false},
                          Case {"9999-12-31T23:59:59Z", false}, Case {"not a date", false}}) {
        // Text that does not parse and a date out of range give the same empty result.
        const auto time = VornISO8601::tryParseTimePoint(c.text);
        EXPECT_EQ(time.has_value(), c.converts) << c.text;
        if (time) {
            // Writing the value back catches a conversion that wrapped around yet claimed success.
            EXPECT_EQ(VornISO8601::format(*time), c.text);
        }
    }
}

TEST(VornISO8601MillisecondsTest, KeepsTheMillisecondTowardsThePast)
{
    using namespace std::chrono;
    const TimePoint base = sys_days {year {2026} / 1 / 2} + hours {3} + minutes {4} + seconds {5};
    EXPECT_EQ(VornISO8601::formatWithMilliseconds(base), "2026-01-02T03:04:05.000Z");
    // 6999 microseconds are 6 ms and a rest of 999, which is dropped: .006, not .007.
    EXPECT_EQ(VornISO8601::formatWithMilliseconds(base + microseconds {6999}), "2026-01-02T03:04:05.006Z");
    EXPECT_EQ(VornISO8601::formatWithMilliseconds(TimePoint {} - microseconds {1}), "1969-12-31T23:59:59.999Z");
}
