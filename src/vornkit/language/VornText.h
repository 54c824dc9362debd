#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vornkit/language/VornLanguage.h"

// Resolves one user-visible text, written at the call site in English and Turkish, in `language`, through the
// localization store (defined in the localization folder, VornText.cpp).
[[nodiscard]] std::string vornText(std::string_view en, std::string_view tr, std::optional<std::string_view> key,
                                   VornLanguage language);

// The same in a given language, without a text key.
[[nodiscard]] inline std::string vornText(std::string_view en, std::string_view tr, VornLanguage language)
{
    return vornText(en, tr, std::nullopt, language);
}

// The same in the current interface language.
[[nodiscard]] inline std::string vornText(std::string_view en, std::string_view tr)
{
    return vornText(en, tr, std::nullopt, VornLanguages::current());
}
