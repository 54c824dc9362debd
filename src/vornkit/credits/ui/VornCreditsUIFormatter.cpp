/*
 * Turns credit amounts, byte sizes and budget limits into text, and reads limits back from text.
 * Display amounts go through ICU for the separators of the language, with a plain fallback if ICU
 * fails; sizes and editable limits use fixed notation with a point. Limit input is first
 * normalized, then checked against a strict grammar, and only then converted, so that the
 * converter never sees words such as "inf" or "nan".
 */
#include "vornkit/credits/ui/VornCreditsUIFormatter.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include "vornkit/utilities/VornPlainText.h"

namespace {

constexpr double bytesPerGiB = 1073741824.0;
constexpr double bytesPerMiB = 1048576.0;
// An amount this close to a whole number is shown (or edited) as that whole number.
constexpr double wholeNumberTolerance = 0.005;
constexpr double wholeCreditsFrom = 100.0;

// printf-style fixed notation, independent of the C locale (which a Qt process sets from the environment).
std::string fixed(double value, int fractionDigits)
{
    // Large enough for any finite double: the largest has 309 digits before the point, and callers
    // ask for at most two after it.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, fractionDigits);
    if (result.ec != std::errc()) {
        return "0";
    }
    return std::string(buffer, result.ptr);
}

std::optional<std::string> icuDecimal(double value, VornLanguage language, int minFraction, int maxFraction)
{
    const std::string tag(rawValue(language));
    // ICU reports failure through this one status, checked after each stage; any failure gives no
    // value, so the caller can fall back.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    const auto formatter = icu::number::NumberFormatter::withLocale(locale)
                               .precision(icu::number::Precision::minMaxFraction(minFraction, maxFraction))
                               .roundingMode(UNUM_ROUND_HALFEVEN)
                               .grouping(UNUM_GROUPING_AUTO);
    const icu::number::FormattedNumber formatted = formatter.formatDouble(value, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    const icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status) || text.isEmpty()) {
        return std::nullopt;
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Overflow or underflow of a syntactically valid number: decided by the magnitude of its decimal exponent.
bool overflowsToInfinity(std::string_view digits)
{
    long long integerDigits = 0;
    long long leadingFractionZeros = 0;
    bool seenNonZero = false;
    bool inFraction = false;
    std::size_t i = 0;
    for (; i < digits.size() && digits[i] != 'e' && digits[i] != 'E'; ++i) {
        const char c = digits[i];
        if (c == '.') {
            inFraction = true;
        } else if (!inFraction) {
            if (seenNonZero || c != '0') {
                seenNonZero = true;
                ++integerDigits;
            }
        } else if (!seenNonZero) {
            if (c == '0') {
                ++leadingFractionZeros;
            } else {
                seenNonZero = true;
            }
        }
    }
    long long exponent = 0;
    if (i < digits.size()) {
        bool negative = false;
        std::size_t j = i + 1;
        if (j < digits.size() && (digits[j] == '+' || digits[j] == '-')) {
            negative = digits[j] == '-';
            ++j;
        }
        for (; j < digits.size(); ++j) {
            // Capped at each digit, so an exponent of any length cannot overflow the integer.
            exponent = std::min<long long>(exponent * 10 + (digits[j] - '0'), 1'000'000'000);
        }
        exponent = negative ? -exponent : exponent;
    }
    // Estimates the power of ten. "1e400" gives 1 + 400 = 401, an overflow; "0.001e-400" gives
    // -400 - 2 = -402, an underflow.
    const long long magnitude = integerDigits > 0 ? integerDigits + exponent : exponent - leadingFractionZeros;
    return magnitude > 0;
}

// An optional sign, digits with at most one decimal point, an optional exponent: the whole text, nothing else.
bool isPlainDecimal(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t mantissaDigits = 0;
    bool seenPoint = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            ++mantissaDigits;
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    // At least one digit is required, before or after the point: "5." and ".5" pass, while "", "+"
    // and "." do not.
    if (mantissaDigits == 0) {
        return false;
    }
    if (i == text.size()) {
        return true;
    }
    if (text[i] != 'e' && text[i] != 'E') {
        return false;
    }
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t exponentDigits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        ++exponentDigits;
    }
    return exponentDigits > 0 && i == text.size();
}

std::optional<double> parseDecimal(std::string_view text)
{
    if (!isPlainDecimal(text)) {
        return std::nullopt;
    }
    bool negative = false;
    // std::from_chars does not accept a leading plus, so the sign is taken off here and applied at
    // the end. The check above guarantees that the text is not empty.
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // std::from_chars leaves the value unset when out of range and does not tell too large
        // from too small, so the digits decide.
        value = overflowsToInfinity(text) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

} // namespace

namespace VornCreditsUIFormatter {

std::string formatCredits(double value, VornLanguage language)
{
    if (!std::isfinite(value) || value < 0) {
        value = 0;
    }
    int minFraction = 0;
    int maxFraction = 0;
    if (value < wholeCreditsFrom) {
        // 12.003 is within the tolerance and shows as 12; 12.34 is not and keeps both digits,
        // while 12.5 shows just one. From 100 up no fraction is kept, so 150.6 becomes 151.
        if (std::fabs(value - std::round(value)) < wholeNumberTolerance) {
            maxFraction = 1;
        } else {
            minFraction = 1;
            maxFraction = 2;
        }
    }
    if (auto text = icuDecimal(value, language, minFraction, maxFraction)) {
        return *text;
    }
    return fixed(value, 1);
}

std::string formatBytes(std::int64_t bytes)
{
    if (bytes <= 0) {
        return {};
    }
    const double gib = static_cast<double>(bytes) / bytesPerGiB;
    // The unit is chosen before rounding, so one byte less than 2^30 shows as "1024 MB", not "1.0
    // GB".
    if (gib >= 1) {
        return fixed(gib, 1) + " GB";
    }
    return fixed(static_cast<double>(bytes) / bytesPerMiB, 0) + " MB";
}

VornLimitInput parseLimitInput(std::string_view text)
{
    const std::string_view trimmed = VornPlainText::trimWhitespaceAndNewlines(text);
    if (trimmed.empty()) {
        return {true, std::nullopt};
    }
    std::string cleaned = VornPlainText::removing(trimmed, " ");
    // A comma is never a grouping mark: "1,5" is 1.5 and "1,000" is 1, while "1,000.5" ends up
    // with two points and is rejected.
    for (char& c : cleaned) {
        if (c == ',') {
            c = '.';
        }
    }
    const std::optional<double> number = parseDecimal(cleaned);
    // A number too large for a double has become infinity by now and is refused rather than saved
    // as a limit.
    if (!number || std::isnan(*number) || *number < 0 || std::isinf(*number)) {
        return {false, std::nullopt};
    }
    // Also catches "-0", which is not below zero, and positive numbers so small that they were
    // read as 0.
    if (*number == 0) {
        return {true, std::nullopt};
    }
    return {true, *number};
}

std::string editableNumberText(std::optional<double> value)
{
    if (!value || !std::isfinite(*value) || *value <= 0) {
        return {};
    }
    const double rounded = std::round(*value);
    if (std::fabs(*value - rounded) < wholeNumberTolerance) {
        // Fixed notation without fraction keeps limits beyond the 64-bit range as their plain digits.
        return fixed(rounded, 0);
    }
    // Two digits and a point, so 12.5 fills the field as "12.50", which parseLimitInput() reads
    // back as 12.5; 49.997 has already left above as "50".
    return fixed(*value, 2);
}

} // namespace VornCreditsUIFormatter
