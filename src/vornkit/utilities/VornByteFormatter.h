#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Short display texts for byte sizes, rates and durations, and CSV-safe fields. Decimal units (1 KB is 1,000
// bytes); the decimal separator is always a point, whatever the user's locale.
namespace VornByteFormatter {

// "999 B", "1.5 KB", "1000.0 KB", "1.50 GB", "1.00 TB"; negative counts give "0 B". The unit is chosen on the
// exact count, before rounding.
[[nodiscard]] std::string format(std::int64_t bytes);
// "999 B/s", "1.5 KB/s", "2.50 GB/s"; negative or not-a-number gives "0 B/s".
[[nodiscard]] std::string formatRate(double bytesPerSecond);
// "01:00" below an hour, "25:01:01" from an hour on; rounded to the second, halves away from zero.
[[nodiscard]] std::string formatDuration(double seconds);
// (original - optimized) / original * 100; 0 when the original is not positive. Not clamped.
[[nodiscard]] double savingsPercent(std::int64_t original, std::int64_t optimized);
// One quoted CSV field: a leading "=", "+", "-", "@", tab or carriage return gets an apostrophe in front (so a
// spreadsheet does not run it as a formula), double quotes are doubled, and the whole is put in double quotes.
[[nodiscard]] std::string csvSafeField(std::string_view text);

} // namespace VornByteFormatter
