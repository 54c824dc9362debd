#pragma once

#include <algorithm>
#include <span>
#include <string_view>

// One row per case of an area's error: its raw name, the fixed English line for the log, and the English and
// Turkish texts the user reads. An error class keeps one such table instead of a switch per text.
template <typename Case>
struct VornErrorCaseRow {
    Case errorCase;
    std::string_view name;
    std::string_view logText;
    std::string_view en;
    std::string_view tr;
};

// The row of `errorCase`. Every case has a row; the tests of each error walk all cases through it.
template <typename Case>
[[nodiscard]] constexpr const VornErrorCaseRow<Case>& vornErrorRow(std::span<const VornErrorCaseRow<Case>> table,
                                                                  Case errorCase)
{
    const auto found = std::find_if(table.begin(), table.end(),
                                    [errorCase](const VornErrorCaseRow<Case>& row) { return row.errorCase == errorCase; });
    return found != table.end() ? *found : table.front();
}
