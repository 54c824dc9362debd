#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Dates as the vault files write them: ISO 8601 in UTC to the whole second, "2026-01-02T03:04:05Z".
namespace VornISO8601 {

using TimePoint = std::chrono::system_clock::time_point;

class ParseError : public std::runtime_error {
public:
    explicit ParseError(const std::string& problem) : std::runtime_error("ISO 8601 date: " + problem) {}
};

// Drops the fraction of a second (towards the past), so a date written and read back is the same instant.
[[nodiscard]] TimePoint wholeSeconds(TimePoint time) noexcept;

// "YYYY-MM-DDTHH:MM:SSZ" of the time's whole second (the fraction is dropped). Years 0000-9999.
[[nodiscard]] std::string format(TimePoint time);

// Reads "YYYY-MM-DDTHH:MM:SS" followed by "Z" or an offset "+HH:MM" / "-HH:MM" (also "+HHMM"), as internet
// date-times are written; lower-case "t" and "z" are accepted. Fractions of a second are refused, as the vault's
// own date form has none. Every field is range-checked (February 30 fails). Throws ParseError saying what
// was wrong; the text itself is not repeated. Dates the clock cannot hold (before 1677 or after 2262) fail too.
[[nodiscard]] TimePoint parse(std::string_view text);
[[nodiscard]] std::optional<TimePoint> tryParse(std::string_view text) noexcept;

} // namespace VornISO8601
