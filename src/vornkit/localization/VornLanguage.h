#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The 37 interface languages, in declared order.
enum class VornLanguage : std::uint8_t {
    ar, az, bg, ca, cs, da, de, el, en, es, fa, fi, fr, he, hi, hr, hu, id, it, ja, ko, ms, nb, nl, pl,
    ptBR, ptPT, ro, ru, sk, sv, th, tr, uk, vi, zhHans, zhHant
};

// The language code ("pt-BR").
[[nodiscard]] std::string_view rawValue(VornLanguage language) noexcept;
// Exactly one of the 37 codes, case-sensitively; nothing otherwise.
[[nodiscard]] std::optional<VornLanguage> vornLanguageFromRaw(std::string_view code) noexcept;

// The process's choice of interface language.
namespace VornLanguages {
// The language in force: the stored choice, else the system's preferred languages, else English.
[[nodiscard]] VornLanguage current();
} // namespace VornLanguages
