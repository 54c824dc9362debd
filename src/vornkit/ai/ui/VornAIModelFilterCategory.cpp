/*
 * Maps each filter category to a fixed raw text and to a chip label in the given language.
 * rawValue holds the only table of raw texts: fromRaw reuses it for the way back, so the two
 * directions cannot drift apart.
 */
#include "vornkit/ai/ui/VornAIModelFilterCategory.h"

#include "vornkit/core/VornEnumFromRaw.h"
#include "vornkit/language/VornText.h"

namespace VornAIModelFilterCategories {

std::string_view rawValue(VornAIModelFilterCategory category) noexcept
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a category is added.
    switch (category) {
    case VornAIModelFilterCategory::all: return "all";
    case VornAIModelFilterCategory::zarquelOn: return "zarquelOn";
    case VornAIModelFilterCategory::cloud: return "cloud";
    case VornAIModelFilterCategory::local: return "local";
    case VornAIModelFilterCategory::installed: return "installed";
    case VornAIModelFilterCategory::reasoning: return "reasoning";
    case VornAIModelFilterCategory::vision: return "vision";
    }
    // Reached only by a value outside the enumerators, which then reads as the unfiltered list.
    return "all";
}

std::optional<VornAIModelFilterCategory> fromRaw(std::string_view text) noexcept
{
    // A new category must also be added to allCases, or its raw text cannot be read back.
    return vornEnumFromRaw<VornAIModelFilterCategory>(
        allCases, text,
        [](VornAIModelFilterCategory value) { return rawValue(value); });
}

std::string title(VornAIModelFilterCategory category, VornLanguage language)
{
    switch (category) {
    case VornAIModelFilterCategory::all: return vornText("All", "Tümü", language);
    case VornAIModelFilterCategory::zarquelOn: return "ZarquelOn";
    case VornAIModelFilterCategory::cloud: return vornText("Cloud", "Bulut", language);
    case VornAIModelFilterCategory::local: return vornText("Local", "Yerel", language);
    case VornAIModelFilterCategory::installed: return vornText("Installed", "Yüklü", language);
    case VornAIModelFilterCategory::reasoning: return vornText("Reasoning", "Akıl Yürütme", language);
    case VornAIModelFilterCategory::vision: return vornText("Vision", "Görsel", language);
    }
    return {};
}

} // namespace VornAIModelFilterCategories
