/*
 * Tells a choice to follow the system apart from an explicit language, resolves either to a
 * language and hashes it.
 */
#include "vornkit/localization/VornLanguageSelection.h"

#include <string_view>

VornLanguageSelection VornLanguageSelection::current()
{
    // Asked first, because the current language alone does not tell whether the system or the user
    // chose it.
    if (VornLanguages::isFollowingSystem()) {
        return system();
    }
    return explicitLanguage(VornLanguages::current());
}

VornLanguage VornLanguageSelection::resolvedLanguage() const
{
    return m_language ? *m_language : VornLanguages::systemResolved();
}

std::size_t std::hash<VornLanguageSelection>::operator()(const VornLanguageSelection& selection) const noexcept
{
    // Hashes the same value that equality compares, so equal selections hash alike.
    const auto language = selection.explicitValue();
    if (!language) {
        return std::hash<int> {}(0);
    }
    const std::size_t code = std::hash<std::string_view> {}(rawValue(*language));
    return std::hash<int> {}(1) ^ (code + 0x9e3779b97f4a7c15ULL + (std::size_t {1} << 6) + (std::size_t {1} >> 2));
}
