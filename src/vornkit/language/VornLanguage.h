#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// The language and text types every error table and text of the framework names, in a folder that needs nothing
// else of the framework. What reads the user's stored choice, the system's languages and the language packs
// (`VornLanguages::current` and the other choices, reading a language from JSON) is defined by the localization
// folder, in VornLanguages.cpp, which builds on the files, user defaults and notifications that name these types.

// The 37 interface languages, in declared order.
enum class VornLanguage : std::uint8_t {
    ar, az, bg, ca, cs, da, de, el, en, es, fa, fi, fr, he, hi, hr, hu, id, it, ja, ko, ms, nb, nl, pl,
    ptBR, ptPT, ro, ru, sk, sv, th, tr, uk, vi, zhHans, zhHant
};

inline constexpr std::size_t vornLanguageCount = 37;

// Posted on the default notification centre after every language change; the object is the new VornLanguage.
inline constexpr std::string_view vornLanguageDidChange = "com.zarquelon.languageDidChange";

// The language code ("pt-BR"); also the language's identity and its JSON form.
[[nodiscard]] std::string_view rawValue(VornLanguage language) noexcept;
// Exactly one of the 37 codes, case-sensitively; nothing otherwise.
[[nodiscard]] std::optional<VornLanguage> vornLanguageFromRaw(std::string_view code) noexcept;

// The language's name in itself ("Deutsch") and in English ("German").
[[nodiscard]] std::string_view nativeName(VornLanguage language) noexcept;
[[nodiscard]] std::string_view englishName(VornLanguage language) noexcept;
// Written right to left: ar, fa, he.
[[nodiscard]] bool isRTL(VornLanguage language) noexcept;
// A short label for compact controls: the code upper-cased, except PT, PT-PT, ZH and ZH-TW.
[[nodiscard]] std::string shortCode(VornLanguage language);
// The language a regional variant falls back to: pt-PT to pt-BR, zh-Hant to zh-Hans.
[[nodiscard]] std::optional<VornLanguage> fallbackParent(VornLanguage language) noexcept;
// "Deutsch (German)"; the native name alone when both names are equal ignoring case (English).
[[nodiscard]] std::string displayName(VornLanguage language);
// The locale identifier of the language (its code unchanged).
[[nodiscard]] std::string localeIdentifier(VornLanguage language);

// JSON: written as the code string. Reading is lenient and never fails on the value itself: a non-string is
// read as "", and "", "system" or an unknown tag give the system-resolved language.
void to_json(nlohmann::json& json, VornLanguage language);
void from_json(const nlohmann::json& json, VornLanguage& language);

// The process's choice of interface language, kept in the standard user defaults under `defaultsKey` as a
// language code or "system" (follow the system's preferred languages). Nothing is cached: every read goes to the
// user defaults and to the environment.
namespace VornLanguages {

inline constexpr std::string_view defaultsKey = "com.zarquelon.preferredLanguage";
inline constexpr std::string_view systemPreferenceCode = "system";

// The 37 members in declared order.
[[nodiscard]] const std::array<VornLanguage, vornLanguageCount>& allCases() noexcept;
// All members stably sorted by English name, case-insensitively under an English collation.
[[nodiscard]] const std::array<VornLanguage, vornLanguageCount>& sortedCases();

// Maps a locale tag ("en_GB", "zh-TW", "iw") to a member, or nothing.
[[nodiscard]] std::optional<VornLanguage> match(std::string_view tag);
// The member of the first tag that `match` maps; English when none does.
[[nodiscard]] VornLanguage resolve(std::span<const std::string> tags);
// `resolve` over the system's preferred languages, read now.
[[nodiscard]] VornLanguage systemResolved();

// The stored choice trimmed; "system" when absent or blank.
[[nodiscard]] std::string storedPreferenceCode();
// The stored choice is "system", ignoring case.
[[nodiscard]] bool isFollowingSystem();

// The language in force: the stored choice, else the system's preferred languages, else English.
[[nodiscard]] VornLanguage current();
// Chooses `language`: stores it (unless a persistence guard suppresses the write), preloads its pack catalog
// and posts `vornLanguageDidChange`.
void setCurrent(VornLanguage language);
// Chooses to follow the system: stores "system" (never suppressed), preloads and notifies.
void setFollowSystem();
// Follows the system, then runs `callback` with writes of `setCurrent` suppressed, so a language applied from
// the callback does not overwrite the stored "system".
void applyFollowSystem(const std::function<void()>& callback);

} // namespace VornLanguages
