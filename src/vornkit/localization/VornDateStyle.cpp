#include "vornkit/localization/VornDateStyle.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "vornkit/utilities/VornPlainText.h"

namespace {

// The script a POSIX locale's modifier names ("sr_RS@latin"); other modifiers ("@euro", "@valencia") name no script.
std::string_view scriptOfModifier(std::string_view modifier)
{
    struct Script {
        std::string_view modifier;
        std::string_view code;
    };
    static constexpr Script scripts[] = {
        {"latin", "Latn"},
        {"cyrillic", "Cyrl"},
        {"devanagari", "Deva"},
    };
    for (const Script& script : scripts) {
        if (script.modifier == modifier) {
            return script.code;
        }
    }
    return {};
}

// Whether ICU holds data of its own for `language` written in `script` ("sr" in "Latn"). For a pair it does not know
// ("be" in "Latn") it would fall back past the language to its default locale, and write the day in another one.
bool knowsScript(std::string_view language, std::string_view script)
{
    int32_t count = 0;
    const icu::Locale* available = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i) {
        if (language == available[i].getLanguage() && script == available[i].getScript()) {
            return true;
        }
    }
    return false;
}

icu::Locale localeNamed(std::string_view localeID)
{
    if (localeID.empty() || localeID == "C" || localeID == "POSIX" || localeID.starts_with("C.")) {
        return icu::Locale("en_US_POSIX");
    }
    // language[_territory][.codeset][@modifier]: the codeset says nothing about the writing, a script modifier does.
    std::string_view modifier;
    if (const std::size_t at = localeID.find('@'); at != std::string_view::npos) {
        modifier = localeID.substr(at + 1);
        localeID = localeID.substr(0, at);
    }
    if (const std::size_t dot = localeID.find('.'); dot != std::string_view::npos) {
        localeID = localeID.substr(0, dot);
    }
    std::string name(localeID);
    if (const std::string_view script = scriptOfModifier(modifier); !script.empty()) {
        const std::size_t underscore = name.find('_');
        const std::string language = name.substr(0, underscore);
        const std::string territory = underscore == std::string::npos ? std::string() : name.substr(underscore);
        // A script ICU has no data for is left out: the language and country still write the day their way.
        if (knowsScript(icu::Locale::createCanonical(language.c_str()).getLanguage(), script)) {
            name = language + "_" + std::string(script) + territory;
        }
    }
    return icu::Locale::createCanonical(name.c_str());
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

std::string VornDateStyle::systemLocaleName(const std::function<std::optional<std::string>(const char*)>& variable)
{
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        if (const std::optional<std::string> value = variable(name); value && !value->empty()) {
            return *value;
        }
    }
    return "C";
}

std::string VornDateStyle::systemLocaleName()
{
    return systemLocaleName([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value == nullptr ? std::nullopt : std::optional<std::string>(value);
    });
}
