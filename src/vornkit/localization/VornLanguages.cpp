/*
 * Works out the interface language from the stored preference and the system's language list, and
 * changes that preference. Reading goes from the stored code through match to a supported
 * language, and falls back to the system's languages and then to English. Changing it stores the
 * code, unless the persistence guard holds that back, then preloads the language's texts and posts
 * the change. Codes are trimmed and compared without regard to ASCII case.
 */
#include "vornkit/language/VornLanguage.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "vornkit/defaults/VornUserDefaults.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/localization/VornLanguagePersistenceGuard.h"
#include "vornkit/localization/VornLocalizationStore.h"
#include "vornkit/localization/VornSystemLanguages.h"
#include "vornkit/notifications/VornNotificationCenter.h"
#include "vornkit/utilities/VornPlainText.h"

// The parts of the language type that read the user's choice, the system's languages and the packs.

namespace {

bool startsWith(std::string_view text, std::string_view prefix) noexcept
{
    return text.substr(0, prefix.size()) == prefix;
}

bool contains(std::string_view text, std::string_view part) noexcept
{
    return text.find(part) != std::string_view::npos;
}

void notifyChange(VornLanguage language)
{
    // The preload call comes before the post, so observers are told only after it has returned.
    VornLocalizationStore::shared().preloadIfNeeded(language);
    VornNotificationCenter::defaultCenter().post(vornLanguageDidChange, language);
}

void storePreference(std::string_view code)
{
    // The choice is a preference, not data: a failed write leaves the previous choice in force.
    try {
        VornUserDefaults::standard().setString(VornLanguages::defaultsKey, code);
    } catch (const VornPrivateFile::FileError&) {
    } catch (const std::filesystem::filesystem_error&) {
    }
}

} // namespace

void from_json(const nlohmann::json& json, VornLanguage& language)
{
    // A value that is not a string is treated as empty and so means the system's language, instead
    // of raising a type error.
    const std::string text = json.is_string() ? json.get<std::string>() : std::string();
    const std::string_view value = VornPlainText::trimWhitespaceAndNewlines(text);
    if (value.empty() || VornPlainText::equalsIgnoringASCIICase(value, VornLanguages::systemPreferenceCode)) {
        language = VornLanguages::systemResolved();
        return;
    }
    if (auto exact = vornLanguageFromRaw(value)) {
        language = *exact;
    } else if (auto matched = VornLanguages::match(value)) {
        // Looser tags are accepted as well: "de-AT" is no exact code but matches de. A tag that
        // matches nothing gives the system's language.
        language = *matched;
    } else {
        language = VornLanguages::systemResolved();
    }
}

namespace VornLanguages {

const std::array<VornLanguage, vornLanguageCount>& sortedCases()
{
    // Sorted on the first call and kept for the rest of the process.
    static const std::array<VornLanguage, vornLanguageCount> sorted = [] {
        std::array<VornLanguage, vornLanguageCount> result = allCases();
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getEnglish(), status));
        if (U_FAILURE(status) || !collator) {
            // Without collation data, English names in ASCII order are the best stand-in.
            std::stable_sort(result.begin(), result.end(), [](VornLanguage a, VornLanguage b) {
                return VornPlainText::asciiLower(englishName(a)) < VornPlainText::asciiLower(englishName(b));
            });
            return result;
        }
        collator->setStrength(icu::Collator::SECONDARY); // ignore case, keep accents
        // Names that compare equal keep their order from allCases.
        std::stable_sort(result.begin(), result.end(), [&](VornLanguage a, VornLanguage b) {
            UErrorCode compareStatus = U_ZERO_ERROR;
            return collator->compareUTF8(englishName(a), englishName(b), compareStatus) == UCOL_LESS;
        });
        return result;
    }();
    return sorted;
}

// Tries the exact codes first, then the rules for Chinese, Portuguese and Norwegian, then the
// first subtag alone. The special rules must come before that last step, because "zh", "pt" and
// "no" are not codes in the table.
std::optional<VornLanguage> match(std::string_view rawTag)
{
    std::string tag(VornPlainText::trimWhitespaceAndNewlines(rawTag));
    // Locale names use underscores: "pt_BR" becomes "pt-BR" and then matches exactly.
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (tag.empty()) {
        return std::nullopt;
    }
    for (VornLanguage language : allCases()) {
        if (VornPlainText::equalsIgnoringASCIICase(rawValue(language), tag)) {
            return language;
        }
    }
    const std::string lower = VornPlainText::asciiLower(tag);
    if (lower == "zh" || startsWith(lower, "zh-")) {
        // "zh-TW" gives Traditional Chinese; "zh" and "zh-CN" carry none of these marks and give
        // Simplified.
        const bool traditional =
            contains(lower, "hant") || contains(lower, "-tw") || contains(lower, "-hk") || contains(lower, "-mo");
        return traditional ? VornLanguage::zhHant : VornLanguage::zhHans;
    }
    if (lower == "pt" || startsWith(lower, "pt-")) {
        // Plain "pt" gives Brazilian Portuguese; only tags that start with "pt-pt" give the
        // European one.
        return startsWith(lower, "pt-pt") ? VornLanguage::ptPT : VornLanguage::ptBR;
    }
    for (std::string_view norwegian : {"no", "nb", "nn"}) {
        // The dash keeps longer codes that merely begin with these letters from matching. "nn-NO"
        // gives nb.
        if (lower == norwegian || startsWith(lower, std::string(norwegian) + "-")) {
            return VornLanguage::nb;
        }
    }
    std::string_view primary = lower;
    std::string_view rest = lower;
    // Finds the first piece that is not empty: "fr-ca" gives "fr", and "-de-at" skips the empty
    // piece before its dash and gives "de". A tag of dashes alone stays whole and matches nothing.
    while (!rest.empty()) {
        const std::size_t dash = rest.find('-');
        const std::string_view piece = rest.substr(0, dash);
        if (!piece.empty()) {
            primary = piece;
            break;
        }
        rest = dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
    }
    // "iw" and "in" are the former ISO 639 codes of Hebrew and Indonesian, which the table lists
    // as "he" and "id".
    if (primary == "iw") {
        return VornLanguage::he;
    }
    if (primary == "in") {
        return VornLanguage::id;
    }
    for (VornLanguage language : allCases()) {
        if (VornPlainText::asciiLower(rawValue(language)) == primary) {
            return language;
        }
    }
    return std::nullopt;
}

VornLanguage resolve(std::span<const std::string> tags)
{
    // The order of the tags is the order of preference: "xx", "de-AT", "fr" gives de, since "xx"
    // matches nothing. An empty list gives English.
    for (const std::string& tag : tags) {
        if (auto language = match(tag)) {
            return *language;
        }
    }
    return VornLanguage::en;
}

VornLanguage systemResolved()
{
    // The list is requested again on each call and not kept here.
    const std::vector<std::string> preferred = VornSystemLanguages::preferredLanguages();
    return resolve(preferred);
}

std::string storedPreferenceCode()
{
    const std::optional<std::string> stored = VornUserDefaults::standard().string(defaultsKey);
    const std::string_view value = stored ? VornPlainText::trimWhitespaceAndNewlines(*stored) : std::string_view();
    // A missing or blank preference reads as the system code, so callers never get an empty
    // string. The copy is needed because value views the local `stored`.
    return value.empty() ? std::string(systemPreferenceCode) : std::string(value);
}

bool isFollowingSystem()
{
    return VornPlainText::equalsIgnoringASCIICase(storedPreferenceCode(), systemPreferenceCode);
}

VornLanguage current()
{
    const std::string stored = storedPreferenceCode();
    if (!VornPlainText::equalsIgnoringASCIICase(stored, systemPreferenceCode)) {
        // A stored code that matches no language falls through to the system's languages.
        if (auto language = match(stored)) {
            return *language;
        }
    }
    return systemResolved();
}

void setCurrent(VornLanguage language)
{
    // While the guard is raised the change is announced but not stored, so current() still goes by
    // the stored preference.
    if (VornLanguagePersistenceGuard::shared().suppressDepth() < 1) {
        storePreference(rawValue(language));
    }
    notifyChange(language);
}

void setFollowSystem()
{
    // Written whatever the guard's depth, unlike the choice in setCurrent.
    storePreference(systemPreferenceCode);
    notifyChange(systemResolved());
}

void applyFollowSystem(const std::function<void()>& callback)
{
    // Must come before the raise and the callback: "system" is stored first, and a setCurrent call
    // inside the callback then announces its language without overwriting it.
    setFollowSystem();
    VornLanguagePersistenceGuard& guard = VornLanguagePersistenceGuard::shared();
    guard.raise();
    // Lower the depth even when the callback throws, or every later choice would stay unsaved.
    struct Lowering {
        VornLanguagePersistenceGuard& guard;
        ~Lowering() { guard.lower(); }
    } lowering {guard};
    // Calling an empty std::function would throw, so a missing callback is skipped.
    if (callback) {
        callback();
    }
}

} // namespace VornLanguages
