/*
 * Converts between the language enumerators and their codes through one table, read by index in
 * one direction and searched in the other.
 */
#include "vornkit/localization/VornLanguage.h"

#include <array>

namespace {

// The order must be that of the enumerators, as the index is the enumerator's value: ptBR is 25,
// and so is "pt-BR".
constexpr std::array<std::string_view, 37> codes = {
    "ar", "az", "bg", "ca", "cs", "da", "de", "el", "en", "es", "fa", "fi", "fr", "he", "hi", "hr", "hu", "id", "it",
    "ja", "ko", "ms", "nb", "nl", "pl", "pt-BR", "pt-PT", "ro", "ru", "sk", "sv", "th", "tr", "uk", "vi", "zh-Hans",
    "zh-Hant"};

} // namespace

std::string_view rawValue(VornLanguage language) noexcept
{
    return codes[static_cast<std::size_t>(language)];
}

std::optional<VornLanguage> vornLanguageFromRaw(std::string_view code) noexcept
{
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == code) {
            return static_cast<VornLanguage>(i);
        }
    }
    return std::nullopt;
}

namespace VornLanguages {

VornLanguage current()
{
    return VornLanguage::en;
}

} // namespace VornLanguages
