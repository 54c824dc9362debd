/*
 * Writes and reads date-times by fixed character positions, using the chrono calendar types to
 * turn dates into day counts and back. Both writers share one helper for the part up to the
 * seconds. Reading first tries a fast path for the canonical 20-character form; when that gives
 * nothing, the general path reads the text again from the start, handles zone offsets and names
 * the problem. The non-throwing readers wrap the throwing one, and a separate step narrows whole
 * seconds to the system clock's range.
 */
#include "vornkit/core/VornISO8601.h"

#include <array>
#include <optional>

#include "vornkit/language/VornText.h"

namespace VornISO8601 {

namespace {

using namespace std::chrono;

// Fills from the last digit backwards, so short values get leading zeros: 7 at width 2 gives "07".
// The value must not be negative and the width at most 8, the size of the array; digits beyond the
// width are lost.
void putDigits(std::string& out, long long value, int width)
{
    std::array<char, 8> digits{};
    for (int i = width - 1; i >= 0; --i) {
        digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(digits.data(), static_cast<std::size_t>(width));
}

// Reads exactly `width` ASCII digits at `pos`.
int readDigits(std::string_view text, std::size_t pos, int width, const char* field)
{
    // The length is checked before any character is read, so callers may pass a position past the
    // end and get a ParseError. Signs and spaces aren't digits, so a returned value is never
    // negative.
    if (pos + static_cast<std::size_t>(width) > text.size()) {
        throw ParseError(std::string("text ends before the ") + field);
    }
    int value = 0;
    for (int i = 0; i < width; ++i) {
        const char c = text[pos + static_cast<std::size_t>(i)];
        if (c < '0' || c > '9') {
            throw ParseError(std::string("the ") + field + " is not " + std::to_string(width) + " digits");
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// An alternative of '\0' means there is none. The error names only the wanted character and the
// position, not what was found.
void expect(std::string_view text, std::size_t pos, char wanted, char alternative = '\0')
{
    if (pos >= text.size() || (text[pos] != wanted && (alternative == '\0' || text[pos] != alternative))) {
        throw ParseError(std::string("expected '") + wanted + "' at position " + std::to_string(pos));
    }
}

// "YYYY-MM-DDTHH:MM:SS" of the whole second, without the zone.
void putDateTime(std::string& out, Seconds time)
{
    // Floor, not truncation, keeps the time of day non-negative before 1970: one second before the
    // epoch becomes day -1 at 23:59:59.
    const auto day = floor<days>(time);
    const year_month_day date(day);
    // Must come before the digits are written, because putDigits would silently cut a fifth digit
    // and garble a negative year.
    if (static_cast<int>(date.year()) < 0 || static_cast<int>(date.year()) > latestYear) {
        throw std::logic_error("ISO 8601 date: the year does not have four digits");
    }
    const hh_mm_ss<seconds> clock(time - day);
    putDigits(out, static_cast<int>(date.year()), 4);
    out.push_back('-');
    putDigits(out, static_cast<unsigned>(date.month()), 2);
    out.push_back('-');
    putDigits(out, static_cast<unsigned>(date.day()), 2);
    out.push_back('T');
    putDigits(out, clock.hours().count(), 2);
    out.push_back(':');
    putDigits(out, clock.minutes().count(), 2);
    out.push_back(':');
    putDigits(out, clock.seconds().count(), 2);
}

} // namespace

std::string format(Seconds time)
{
    std::string out;
    out.reserve(20);
    putDateTime(out, time);
    out.push_back('Z');
    return out;
}

std::string formatWithMilliseconds(TimePoint time)
{
    // Flooring twice keeps the remainder within 0 to 999: one millisecond before the epoch is
    // second -1 with 999 milliseconds, written as 23:59:59.999.
    const auto milliseconds = floor<std::chrono::milliseconds>(time);
    const auto second = floor<seconds>(milliseconds);
    std::string out;
    out.reserve(24);
    putDateTime(out, second);
    out.push_back('.');
    putDigits(out, (milliseconds - second).count(), 3);
    out.push_back('Z');
    return out;
}

namespace {

// The form every writer of ours uses, "YYYY-MM-DDTHH:MM:SSZ", read without the general path's bookkeeping: a vault
// holds several dates per item. Anything else, and every error, goes the general way.
std::optional<Seconds> parseCanonical(std::string_view text) noexcept
{
    // The length test comes first, so the fixed positions after it exist.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    const auto number = [&text](std::size_t pos, std::size_t width) -> int {
        int value = 0;
        for (std::size_t i = pos; i < pos + width; ++i) {
            // Unsigned subtraction wraps for characters below '0', so one comparison rejects both
            // sides of the digit range. A field with a bad character becomes -1.
            const unsigned digit = static_cast<unsigned char>(text[i]) - static_cast<unsigned>('0');
            if (digit > 9) {
                return -1;
            }
            value = value * 10 + static_cast<int>(digit);
        }
        return value;
    };
    const int y = number(0, 4);
    const int mo = number(5, 2);
    const int d = number(8, 2);
    const int h = number(11, 2);
    const int mi = number(14, 2);
    const int s = number(17, 2);
    // The -1 of an unreadable field must be caught here, before month and day are cast to
    // unsigned. A month or day of 0 passes on to the calendar check. The year needs no upper test,
    // as four digits can't exceed 9999.
    if (y < earliestYear || mo < 0 || d < 0 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) {
        return std::nullopt;
    }
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!date.ok()) {
        return std::nullopt;
    }
    return sys_days{date} + hours{h} + minutes{mi} + seconds{s};
}

} // namespace

Seconds parse(std::string_view text)
{
    // An empty result isn't yet an error: the text may use an offset or lower-case letters, or
    // need a precise message.
    if (const std::optional<Seconds> canonical = parseCanonical(text)) {
        return *canonical;
    }
    const int y = readDigits(text, 0, 4, "year");
    expect(text, 4, '-');
    const int mo = readDigits(text, 5, 2, "month");
    expect(text, 7, '-');
    const int d = readDigits(text, 8, 2, "day");
    expect(text, 10, 'T', 't');
    const int h = readDigits(text, 11, 2, "hour");
    expect(text, 13, ':');
    const int mi = readDigits(text, 14, 2, "minute");
    expect(text, 16, ':');
    const int s = readDigits(text, 17, 2, "second");
    if (y < earliestYear) {
        throw ParseError("the year 0000 is not a date");
    }
    // The fields are only stored here; ok() then decides whether the day exists in that month and
    // year, leap years included.
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!date.ok()) {
        throw ParseError("the calendar date does not exist");
    }
    // A second of 60 is refused, so leap seconds can't be read.
    if (h > 23 || mi > 59 || s > 59) {
        throw ParseError("the time of day is out of range");
    }
    std::size_t pos = 19;
    if (pos >= text.size()) {
        throw ParseError("the time zone is missing");
    }
    seconds offset{0};
    const char zone = text[pos];
    if (zone == 'Z' || zone == 'z') {
        pos += 1;
    } else if (zone == '+' || zone == '-') {
        const int oh = readDigits(text, pos + 1, 2, "zone hours");
        // The colon is optional: in "+05:30" the minutes start four characters after the sign, in
        // "+0530" three.
        std::size_t minutePos = pos + 3;
        if (minutePos < text.size() && text[minutePos] == ':') {
            ++minutePos;
        }
        const int om = readDigits(text, minutePos, 2, "zone minutes");
        if (oh > 23 || om > 59) {
            throw ParseError("the zone offset is out of range");
        }
        offset = hours{oh} + minutes{om};
        // The sign covers hours and minutes together, so "-05:30" is minus 330 minutes.
        if (zone == '-') {
            offset = -offset;
        }
        pos = minutePos + 2;
    } else if (zone == '.' || zone == ',') {
        throw ParseError("fractions of a second are not accepted");
    } else {
        throw ParseError("expected 'Z' or a zone offset at position 19");
    }
    if (pos != text.size()) {
        throw ParseError("unexpected characters after the time zone");
    }
    // Local time is UTC plus the offset, so the offset is subtracted: 03:04:05+02:00 becomes
    // 01:04:05Z. At the edge, 0001-01-01T00:00:00+01:00 lands in year 0 and is refused below.
    const Seconds instant = sys_days{date} + hours{h} + minutes{mi} + seconds{s} - offset;
    // An offset can carry the first or last day across the range; the UTC date must stay writable.
    const int utcYear = static_cast<int>(year_month_day(floor<days>(instant)).year());
    if (utcYear < earliestYear || utcYear > latestYear) {
        throw ParseError("the date is outside the years 0001 to 9999");
    }
    return instant;
}

// The second handler also turns other standard exceptions, such as running out of memory while an
// error text is built, into an empty result, which noexcept needs.
std::optional<Seconds> tryParse(std::string_view text) noexcept
{
    try {
        return parse(text);
    } catch (const ParseError&) {
        return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<TimePoint> toTimePoint(Seconds time) noexcept
{
    using Ticks = TimePoint::duration;
    // The clock's minimum falls inside a second, so its floor lies just before the range and the
    // next whole second is the first usable one. The maximum's floor already lies inside.
    constexpr auto earliest = std::chrono::floor<std::chrono::seconds>(TimePoint::min()).time_since_epoch().count() + 1;
    constexpr auto latest = std::chrono::floor<std::chrono::seconds>(TimePoint::max()).time_since_epoch().count();
    const auto count = time.time_since_epoch().count();
    // Compared as whole seconds before the conversion, because multiplying an out-of-range count
    // into finer ticks would overflow.
    if (count < earliest || count > latest) {
        return std::nullopt;
    }
    return TimePoint(std::chrono::duration_cast<Ticks>(time.time_since_epoch()));
}

// Malformed text and a valid date beyond the clock's range both give nothing; a caller that must
// tell them apart needs the two steps separately.
std::optional<TimePoint> tryParseTimePoint(std::string_view text) noexcept
{
    const auto parsed = tryParse(text);
    return parsed ? toTimePoint(*parsed) : std::nullopt;
}

// The same text for every ParseError; the exact problem is in what().
std::string ParseError::description() const
{
    return vornText("The date is not in the expected form.", "Tarih beklenen biçimde değil.");
}

} // namespace VornISO8601
