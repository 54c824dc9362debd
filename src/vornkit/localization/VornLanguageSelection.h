#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "vornkit/language/VornLanguage.h"

// The language choice as pickers show it: an explicit language, or following the system.
class VornLanguageSelection {
public:
    [[nodiscard]] static VornLanguageSelection system() noexcept { return VornLanguageSelection(std::nullopt); }
    [[nodiscard]] static VornLanguageSelection explicitLanguage(VornLanguage language) noexcept
    {
        return VornLanguageSelection(language);
    }
    // `system` when the stored choice is "system" (ignoring case), else the explicit current language.
    [[nodiscard]] static VornLanguageSelection current();

    [[nodiscard]] bool isSystem() const noexcept { return !m_language.has_value(); }
    // The carried language of an explicit selection; nothing for `system`.
    [[nodiscard]] std::optional<VornLanguage> explicitValue() const noexcept { return m_language; }
    // The carried language, or the system-resolved language for `system`.
    [[nodiscard]] VornLanguage resolvedLanguage() const;

    bool operator==(const VornLanguageSelection&) const = default;

private:
    explicit VornLanguageSelection(std::optional<VornLanguage> language) noexcept : m_language(language) {}
    std::optional<VornLanguage> m_language;
};

// `system` hashes a 0 discriminator; an explicit language a 1 followed by its code.
template <>
struct std::hash<VornLanguageSelection> {
    [[nodiscard]] std::size_t operator()(const VornLanguageSelection& selection) const noexcept;
};
