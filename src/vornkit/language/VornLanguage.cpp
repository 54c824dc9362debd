/*
 * Answers questions about an interface language from one constant table, whose row number is the
 * language's enum value. Lookups by language index the table directly, while the way back from a
 * code searches it and turns the row number into the enum value. Labels such as the short code and
 * the display name are derived from a row when asked for. Nothing here changes after start, so the
 * functions need no locking.
 */
#include "vornkit/language/VornLanguage.h"

#include <unicode/stringoptions.h>
#include <unicode/unistr.h>

#include <nlohmann/json.hpp>

namespace {

// One table row. The views point at string literals, so they stay valid for the whole run and can
// be returned without copying.
struct LanguageFacts {
    std::string_view code;
    std::string_view nativeName;
    std::string_view englishName;
    std::string_view shortCodeOverride; // empty: the code upper-cased
};

// In declared order of VornLanguage.
constexpr std::array<LanguageFacts, vornLanguageCount> facts = {{
    {"ar", "العربية", "Arabic", ""},
    {"az", "Azərbaycanca", "Azerbaijani", ""},
    {"bg", "Български", "Bulgarian", ""},
    {"ca", "Català", "Catalan", ""},
    {"cs", "Čeština", "Czech", ""},
    {"da", "Dansk", "Danish", ""},
    {"de", "Deutsch", "German", ""},
    {"el", "Ελληνικά", "Greek", ""},
    {"en", "English", "English", ""},
    {"es", "Español", "Spanish", ""},
    {"fa", "فارسی", "Persian", ""},
    {"fi", "Suomi", "Finnish", ""},
    {"fr", "Français", "French", ""},
    {"he", "עברית", "Hebrew", ""},
    {"hi", "हिन्दी", "Hindi", ""},
    {"hr", "Hrvatski", "Croatian", ""},
    {"hu", "Magyar", "Hungarian", ""},
    {"id", "Bahasa Indonesia", "Indonesian", ""},
    {"it", "Italiano", "Italian", ""},
    {"ja", "日本語", "Japanese", ""},
    {"ko", "한국어", "Korean", ""},
    {"ms", "Bahasa Melayu", "Malay", ""},
    {"nb", "Norsk Bokmål", "Norwegian Bokmål", ""},
    {"nl", "Nederlands", "Dutch", ""},
    {"pl", "Polski", "Polish", ""},
    {"pt-BR", "Português (Brasil)", "Portuguese (Brazil)", "PT"},
    {"pt-PT", "Português (Portugal)", "Portuguese (Portugal)", "PT-PT"},
    {"ro", "Română", "Romanian", ""},
    {"ru", "Русский", "Russian", ""},
    {"sk", "Slovenčina", "Slovak", ""},
    {"sv", "Svenska", "Swedish", ""},
    {"th", "ไทย", "Thai", ""},
    {"tr", "Türkçe", "Turkish", ""},
    {"uk", "Українська", "Ukrainian", ""},
    {"vi", "Tiếng Việt", "Vietnamese", ""},
    {"zh-Hans", "简体中文", "Chinese (Simplified)", "ZH"},
    {"zh-Hant", "繁體中文", "Chinese (Traditional)", "ZH-TW"},
}};

// Relies on the enumerators counting up from 0 without gaps and on the rows having the same order.
// The index is not checked, so `language` must be a declared member. A new language needs its
// enumerator, its row and the count changed together: with too few rows the array still compiles
// and its last entries are empty.
const LanguageFacts& factsOf(VornLanguage language) noexcept
{
    return facts[static_cast<std::size_t>(language)];
}

} // namespace

std::string_view rawValue(VornLanguage language) noexcept
{
    return factsOf(language).code;
}

std::optional<VornLanguage> vornLanguageFromRaw(std::string_view code) noexcept
{
    for (std::size_t i = 0; i < facts.size(); ++i) {
        if (facts[i].code == code) {
            // The row number is the enum value: "az" is found at row 1, which is VornLanguage::az.
            // "pt-br" matches no row, since the comparison is exact.
            return static_cast<VornLanguage>(i);
        }
    }
    return std::nullopt;
}

std::string_view nativeName(VornLanguage language) noexcept
{
    return factsOf(language).nativeName;
}

std::string_view englishName(VornLanguage language) noexcept
{
    return factsOf(language).englishName;
}

bool isRTL(VornLanguage language) noexcept
{
    return language == VornLanguage::ar || language == VornLanguage::fa || language == VornLanguage::he;
}

// An override wins over the upper-cased code: "de" gives "DE", but "zh-Hans" gives "ZH" where
// upper-casing would give "ZH-HANS".
std::string shortCode(VornLanguage language)
{
    const LanguageFacts& f = factsOf(language);
    if (!f.shortCodeOverride.empty()) {
        return std::string(f.shortCodeOverride);
    }
    std::string upper(f.code);
    for (char& c : upper) {
        // Only ASCII letters change, whatever the process locale is; a hyphen stays as it is.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

// A chain of fallbacks ends after one step, because neither parent has a parent of its own.
std::optional<VornLanguage> fallbackParent(VornLanguage language) noexcept
{
    switch (language) {
    case VornLanguage::ptPT:
        return VornLanguage::ptBR;
    case VornLanguage::zhHant:
        return VornLanguage::zhHans;
    default:
        return std::nullopt;
    }
}

std::string displayName(VornLanguage language)
{
    const LanguageFacts& f = factsOf(language);
    const icu::UnicodeString native = icu::UnicodeString::fromUTF8(f.nativeName);
    const icu::UnicodeString english = icu::UnicodeString::fromUTF8(f.englishName);
    // ICU's case folding also covers letters outside ASCII, which a bytewise comparison would not.
    // Equal names appear once, so English gives "English" and not "English (English)".
    if (native.caseCompare(english, U_FOLD_CASE_DEFAULT) == 0) {
        return std::string(f.nativeName);
    }
    return std::string(f.nativeName) + " (" + std::string(f.englishName) + ")";
}

std::string localeIdentifier(VornLanguage language)
{
    return std::string(factsOf(language).code);
}

// nlohmann::json finds this overload by argument-dependent lookup, so it must stay in the
// namespace of VornLanguage.
void to_json(nlohmann::json& json, VornLanguage language)
{
    json = std::string(rawValue(language));
}

namespace VornLanguages {

const std::array<VornLanguage, vornLanguageCount>& allCases() noexcept
{
    // Filled at compile time from the numbers 0 to 36, so the returned reference stays valid for
    // the whole run and the list follows the enum's order without being written out again.
    static constexpr std::array<VornLanguage, vornLanguageCount> cases = [] {
        std::array<VornLanguage, vornLanguageCount> result {};
        for (std::size_t i = 0; i < result.size(); ++i) {
            result[i] = static_cast<VornLanguage>(i);
        }
        return result;
    }();
    return cases;
}

} // namespace VornLanguages
