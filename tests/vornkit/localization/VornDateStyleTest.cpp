#include "vornkit/localization/VornDateStyle.h"

#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <unicode/ucal.h>

namespace {

// Each locale's own order, month abbreviation and punctuation; the C locale and a codeset suffix are understood.
TEST(VornDateStyleTest, AbbreviatedDayInTheLocalesOwnStyle)
{
    const struct {
        const char* locale;
        std::string expected;
    } cases[] = {
        {"en_US", "Aug 19, 2026"},
        {"en_US.UTF-8", "Aug 19, 2026"},
        {"C", "Aug 19, 2026"},
        {"POSIX", "Aug 19, 2026"},
        {"", "Aug 19, 2026"},
        {"tr_TR", "19 Ağu 2026"},
        {"tr_TR.UTF-8", "19 Ağu 2026"},
        {"en_GB", "19 Aug 2026"},
        {"de_DE", "19. Aug. 2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(VornDateStyle::abbreviated(2026, 8, 19, c.locale), c.expected);
    }
}

// A POSIX modifier that names a script chooses the letters; one that names none changes nothing.
TEST(VornDateStyleTest, AScriptModifierChoosesTheLetters)
{
    const struct {
        const char* locale;
        std::string expected;
    } cases[] = {
        {"sr_RS", "19. авг 2026."},
        {"sr_RS@latin", "19. avg 2026."},
        {"sr_RS.UTF-8@latin", "19. avg 2026."},
        {"sr_RS@cyrillic", "19. авг 2026."},
        {"sr_ME@latin", "19. avg 2026."},
        {"uz_UZ", "19-avg, 2026"},
        {"uz_UZ@cyrillic", "19 авг, 2026"},
        {"uz_UZ.UTF-8@cyrillic", "19 авг, 2026"},
        {"de_DE@euro", "19. Aug. 2026"},
        {"de_DE.UTF-8@euro", "19. Aug. 2026"},
        {"tr_TR@euro", "19 Ağu 2026"},
        {"ca_ES@valencia", "19 d’ag. de 2026"},
        {"ca_ES", "19 d’ag. de 2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(VornDateStyle::abbreviated(2026, 8, 19, c.locale), c.expected);
    }
}

// A script modifier counts where ICU has data for the language in that script; where it has none, the language and
// country write the day as they do without it, never ICU's default locale.
TEST(VornDateStyleTest, AScriptICUHasNoDataForLeavesTheLanguageAndCountry)
{
    const struct {
        const char* locale;
        std::string expected;
    } cases[] = {
        // Known to ICU: the modifier's letters.
        {"sr_RS@latin", "19. avg 2026."},
        {"sr@latin", "19. avg 2026."},
        {"uz_UZ@cyrillic", "19 авг, 2026"},
        {"bs_BA@cyrillic", "19. ауг 2026."},
        {"bs_BA", "19. aug 2026."},
        {"az_AZ@cyrillic", "19 авг 2026"},
        {"ks_IN@devanagari", "अगस्त 19, 2026"},
        // Not known to ICU: the language and country alone.
        {"be_BY", "19 жні 2026"},
        {"be_BY@latin", "19 жні 2026"},
        {"be_BY.UTF-8@latin", "19 жні 2026"},
        {"be@latin", "19 жні 2026"},
        {"ru_RU@latin", "19 авг. 2026\u202fг."},
        {"tr_TR@cyrillic", "19 Ağu 2026"},
        {"de_DE.UTF-8@latin", "19. Aug. 2026"},
        {"ug_CN@latin", "2026 19-ئاۋغۇست"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(VornDateStyle::abbreviated(2026, 8, 19, c.locale), c.expected);
    }
}

// The locale's name as the environment spells it, in the order POSIX reads the variables.
TEST(VornDateStyleTest, SystemLocaleNameFollowsTheEnvironmentsOrder)
{
    using Environment = std::map<std::string, std::string>;
    const struct {
        Environment environment;
        std::string expected;
    } cases[] = {
        {{{"LC_ALL", "sr_RS@latin"}, {"LC_TIME", "de_DE"}, {"LANG", "tr_TR"}}, "sr_RS@latin"},
        {{{"LC_ALL", ""}, {"LC_TIME", "sr_RS.UTF-8@latin"}, {"LANG", "tr_TR"}}, "sr_RS.UTF-8@latin"},
        {{{"LANG", "uz_UZ@cyrillic"}}, "uz_UZ@cyrillic"},
        {{{"LC_TIME", ""}, {"LANG", ""}}, "C"},
        {{}, "C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(VornDateStyle::systemLocaleName([&](const char* name) -> std::optional<std::string> {
                      const auto found = c.environment.find(name);
                      return found == c.environment.end() ? std::nullopt : std::optional<std::string>(found->second);
                  }),
                  c.expected);
    }
}

// The day given is the day written, at both ends of the year and in a leap year, whatever ICU's default zone.
TEST(VornDateStyleTest, TheDayNeverMovesAcrossMidnight)
{
    UChar saved[128] = {};
    UErrorCode status = U_ZERO_ERROR;
    ucal_getDefaultTimeZone(saved, 128, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    for (const char16_t* zone : {u"UTC", u"Pacific/Kiritimati", u"Pacific/Pago_Pago"}) {
        status = U_ZERO_ERROR;
        ucal_setDefaultTimeZone(zone, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        EXPECT_EQ(VornDateStyle::abbreviated(2026, 1, 1, "en_US"), "Jan 1, 2026");
        EXPECT_EQ(VornDateStyle::abbreviated(2026, 12, 31, "en_US"), "Dec 31, 2026");
        EXPECT_EQ(VornDateStyle::abbreviated(2028, 2, 29, "tr_TR"), "29 Şub 2028");
    }
    status = U_ZERO_ERROR;
    ucal_setDefaultTimeZone(saved, &status);
}

} // namespace
