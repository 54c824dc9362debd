/*
 * Returns the Turkish text for Turkish unless it is empty, otherwise the English one.
 */
#include "vornkit/localization/VornText.h"

std::string vornText(std::string_view en, std::string_view tr, std::optional<std::string_view>, VornLanguage language)
{
    if (language == VornLanguage::tr && !tr.empty()) {
        return std::string(tr);
    }
    return std::string(en);
}
