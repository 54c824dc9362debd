#include "vornkit/localization/VornDateStyle.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>
#include <string>

#include "vornkit/utilities/VornPlainText.h"

namespace {

icu::Locale localeNamed(std::string_view localeID)
{
    if (localeID.empty() || localeID == "C" || localeID == "POSIX" || localeID.starts_with("C.")) {
        return icu::Locale("en_US_POSIX");
    }
    // Canonical form drops a POSIX codeset (".UTF-8") and reads "@euro" style modifiers.
    return icu::Locale::createCanonical(std::string(localeID).c_str());
}

// The day written as digits only, where the locale's data cannot be had.
std::string numericDay(int year, unsigned month, unsigned day)
{
    const auto twoDigits = [](unsigned n) {
        return (n < 10 ? "0" : "") + VornPlainText::decimal(static_cast<std::int64_t>(n));
    };
    return VornPlainText::decimal(year) + "-" + twoDigits(month) + "-" + twoDigits(day);
}

} // namespace

std::string VornDateStyle::abbreviated(int year, unsigned month, unsigned day, std::string_view localeID)
{
    const icu::Locale locale = localeNamed(localeID);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> patterns(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !patterns) {
        return numericDay(year, month, day);
    }
    const icu::UnicodeString pattern = patterns->getBestPattern(icu::UnicodeString(u"yMMMd"), status);
    icu::SimpleDateFormat format(pattern, locale, status);
    // Noon of the day in GMT, written in GMT: the day never moves across a zone's midnight.
    icu::GregorianCalendar calendar(*icu::TimeZone::getGMT(), status);
    if (U_FAILURE(status)) {
        return numericDay(year, month, day);
    }
    calendar.clear();
    calendar.set(year, static_cast<int32_t>(month) - 1, static_cast<int32_t>(day), 12, 0, 0);
    const UDate noon = calendar.getTime(status);
    format.setTimeZone(*icu::TimeZone::getGMT());
    if (U_FAILURE(status)) {
        return numericDay(year, month, day);
    }
    icu::UnicodeString text;
    format.format(noon, text);
    std::string written;
    text.toUTF8String(written);
    return written;
}
