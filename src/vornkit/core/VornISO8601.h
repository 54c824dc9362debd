#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "vornkit/core/VornError.h"

// Dates as the vault files write them: ISO 8601 in UTC to the whole second, "2026-01-02T03:04:05Z". Dates are
// held as whole seconds, which span every year the four-digit form can write (the system clock's nanosecond
// ticks reach only 1677 to 2262).
namespace VornISO8601 {

using TimePoint = std::chrono::system_clock::time_point;
using Seconds = std::chrono::sys_seconds;

inline constexpr int earliestYear = 1;
inline constexpr int latestYear = 9999;

class ParseError : public VornError {
public:
    explicit ParseError(const std::string& problem) : VornError("ISO 8601 date: " + problem) {}
    [[nodiscard]] std::string description() const override;
};

// Drops the fraction of a second (towards the past), so a date written and read back is the same instant.
template <typename Duration>
[[nodiscard]] Seconds wholeSeconds(std::chrono::sys_time<Duration> time) noexcept
{
    return std::chrono::floor<std::chrono::seconds>(time);
}

// "YYYY-MM-DDTHH:MM:SSZ" of the time's whole second (the fraction is dropped). Years 0000-9999; a time
// outside them is a logic_error (no date read or taken from the clock is).
[[nodiscard]] std::string format(Seconds time);
template <typename Duration>
[[nodiscard]] std::string format(std::chrono::sys_time<Duration> time)
{
    return format(wholeSeconds(time));
}

// "YYYY-MM-DDTHH:MM:SS.mmmZ": log lines keep the millisecond (towards the past).
[[nodiscard]] std::string formatWithMilliseconds(TimePoint time);

// Reads "YYYY-MM-DDTHH:MM:SS" followed by "Z" or an offset "+HH:MM" / "-HH:MM" (also "+HHMM"), as internet
// date-times are written; lower-case "t" and "z" are accepted. Fractions of a second are refused, as the vault's
// own date form has none. Every field is range-checked (February 30 fails); years run from 0001 to 9999.
// Throws ParseError saying what was wrong; the text itself is not repeated.
[[nodiscard]] Seconds parse(std::string_view text);
[[nodiscard]] std::optional<Seconds> tryParse(std::string_view text) noexcept;

// The date on the system clock's nanosecond ticks, or nothing when it lies outside 1677-2262, which that clock
// cannot hold: records compared with the clock read dates through this rather than converting blindly.
[[nodiscard]] std::optional<TimePoint> toTimePoint(Seconds time) noexcept;
[[nodiscard]] std::optional<TimePoint> tryParseTimePoint(std::string_view text) noexcept;

} // namespace VornISO8601
