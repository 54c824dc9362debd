#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// A calendar day as a locale writes it by itself, for texts that follow the system's locale rather than the
// interface language.
namespace VornDateStyle {

// The abbreviated style without a time: month abbreviation, day and year in the locale's order ("Aug 19, 2026"
// in en_US, "19 Ağu 2026" in tr_TR). localeID is a POSIX or ICU locale name ("tr_TR", "de_DE.UTF-8"); "C", "POSIX"
// and an empty name write as en_US_POSIX does. A POSIX modifier that names a script is honoured where ICU has data
// for the language in that script ("sr_RS@latin" writes Latin letters, "uz_UZ@cyrillic" Cyrillic ones); where it
// has none ("be_BY@latin"), the language and country write the day without it. Any other modifier ("@euro") is
// ignored. The day is a day of the Gregorian calendar, month 1 to 12.
[[nodiscard]] std::string abbreviated(int year, unsigned month, unsigned day, std::string_view localeID);

// The name of the locale the system writes dates in, as the environment spells it, modifier included: LC_ALL, else
// LC_TIME, else LANG, the first that is set and not empty; "C" when none is. `variable` reads one variable.
[[nodiscard]] std::string systemLocaleName(const std::function<std::optional<std::string>(const char*)>& variable);
// The same, read from this process's environment.
[[nodiscard]] std::string systemLocaleName();

} // namespace VornDateStyle
