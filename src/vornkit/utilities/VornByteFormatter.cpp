/*
 * Turns sizes, rates, durations and CSV fields into text, keeping no state. Sizes and rates first
 * raise negative input to zero, then pick a unit by decimal thresholds, divide as a double and
 * print through the locale-free helpers. Durations are rounded once and split into whole units.
 */
#include "vornkit/utilities/VornByteFormatter.h"

#include <array>
#include <charconv>
#include <cmath>

namespace VornByteFormatter {
namespace {

constexpr std::int64_t kilo = 1000;
constexpr std::int64_t mega = kilo * 1000;
constexpr std::int64_t giga = mega * 1000;
constexpr std::int64_t tera = giga * 1000;

// The value with `decimals` digits after a point; std::to_chars never looks at the locale.
std::string fixed(double value, int decimals)
{
    std::array<char, 64> buffer {};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    if (error != std::errc()) {
        return "0";
    }
    return std::string(buffer.data(), end);
}

std::string integer(long long value)
{
    std::array<char, 24> buffer {};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)error; // 24 characters hold every 64-bit value
    return std::string(buffer.data(), end);
}

std::string twoDigits(long long value)
{
    std::string text = integer(value);
    // 5 becomes "05"; 12 stays as it is.
    return text.size() < 2 ? "0" + text : text;
}

} // namespace

std::string format(std::int64_t bytes)
{
    const std::int64_t v = bytes < 0 ? 0 : bytes;
    // The thresholds rise, so the first one that exceeds the value picks the unit: 1,500 fails
    // this test, passes the next and gives 1500 / 1000 = "1.5 KB".
    if (v < kilo) {
        return integer(v) + " B";
    }
    if (v < mega) {
        return fixed(static_cast<double>(v) / kilo, 1) + " KB";
    }
    if (v < giga) {
        return fixed(static_cast<double>(v) / mega, 1) + " MB";
    }
    if (v < tera) {
        return fixed(static_cast<double>(v) / giga, 2) + " GB";
    }
    return fixed(static_cast<double>(v) / tera, 2) + " TB";
}

std::string formatRate(double bytesPerSecond)
{
    // Not-a-number needs its own test: it compares false with every threshold and would otherwise
    // reach the last unit.
    const double r = (std::isnan(bytesPerSecond) || bytesPerSecond < 0) ? 0.0 : bytesPerSecond;
    if (r < static_cast<double>(kilo)) {
        return integer(std::llround(r)) + " B/s";
    }
    if (r < static_cast<double>(mega)) {
        return fixed(r / kilo, 1) + " KB/s";
    }
    if (r < static_cast<double>(giga)) {
        return fixed(r / mega, 1) + " MB/s";
    }
    return fixed(r / giga, 2) + " GB/s";
}

std::string formatDuration(double seconds)
{
    // Rounding comes before the split, so 59.6 becomes 60 and shows as "01:00", not as "00:60".
    const long long a = std::llround(seconds);
    const long long t = a < 0 ? 0 : a;
    const long long hours = t / 3600;
    const long long minutes = (t % 3600) / 60;
    const long long secs = t % 60;
    if (a < 3600) {
        return twoDigits(minutes) + ":" + twoDigits(secs);
    }
    return integer(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(secs);
}

double savingsPercent(std::int64_t original, std::int64_t optimized)
{
    if (original <= 0) {
        return 0.0;
    }
    // Going from 200 to 150 gives 25; growing from 200 to 250 gives -25.
    return static_cast<double>(original - optimized) / static_cast<double>(original) * 100.0;
}

std::string csvSafeField(std::string_view text)
{
    std::string field = "\"";
    if (!text.empty()) {
        const char first = text.front();
        // The apostrophe goes inside the opening quote: =1+2 becomes "'=1+2".
        if (first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' || first == '\r') {
            field.push_back('\'');
        }
    }
    for (const char c : text) {
        // The quote is written twice, so a"b becomes "a""b".
        if (c == '"') {
            field.push_back('"');
        }
        field.push_back(c);
    }
    field.push_back('"');
    return field;
}

} // namespace VornByteFormatter
