/*
 * Turns a sort mode into its raw text and back, and into the label shown in English or Turkish.
 */
#include "kelo/app/viewmodels/KeloSortMode.h"

#include "vornkit/language/VornText.h"

namespace KeloSortModes {

std::string_view rawValue(KeloSortMode mode) noexcept
{
    switch (mode) {
    case KeloSortMode::updatedNewest:
        return "updatedNewest";
    case KeloSortMode::titleAscending:
        return "titleAscending";
    case KeloSortMode::category:
        return "category";
    }
    // Reached only by a value that none of the cases names; it reads as the newest-first order.
    return "updatedNewest";
}

std::optional<KeloSortMode> fromRaw(std::string_view text) noexcept
{
    // Asks rawValue for each mode's text, so both directions share one table: "category" matches
    // on the third pass, "Category" on none.
    for (KeloSortMode mode : allCases) {
        if (rawValue(mode) == text) {
            return mode;
        }
    }
    return std::nullopt;
}

std::string title(KeloSortMode mode, VornLanguage language)
{
    switch (mode) {
    case KeloSortMode::updatedNewest:
        return vornText("Recently Updated", "Son Güncellenen", language);
    case KeloSortMode::titleAscending:
        return vornText("Title (A\u2013Z)", "Başlık (A\u2013Z)", language);
    case KeloSortMode::category:
        return vornText("Category", "Kategori", language);
    }
    return {};
}

} // namespace KeloSortModes
