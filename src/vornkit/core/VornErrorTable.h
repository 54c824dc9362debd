#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "vornkit/language/VornLanguage.h"
#include "vornkit/language/VornText.h"

// One row per case of an area's error: its raw name, the fixed English line for the log, and the English and
// Turkish texts the user reads. An error class keeps one such table instead of a switch per text.
//
// Texts may hold values as named placeholders ("Vault file not found at {path}."), filled by `vornFillText`.
// An empty log line means the English text is also the log line.
template <typename Case>
struct VornErrorCaseRow {
    Case errorCase;
    std::string_view name;
    std::string_view logText;
    std::string_view en;
    std::string_view tr;
};

// One value for a placeholder: `{name}` in a text becomes `value`.
struct VornTextField {
    std::string_view name;
    std::string_view value;
};

// `text` with every `{name}` of `fields` replaced by its value, in one pass from left to right: an inserted value
// is never read again, so a value holding "{path}" stays as it is. Braces that name no field stay as written.
// When a name is given twice, the first value counts.
[[nodiscard]] inline std::string vornFillText(std::string_view text, std::span<const VornTextField> fields)
{
    std::string out;
    out.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t open = text.find('{', position);
        if (open == std::string_view::npos) {
            break;
        }
        out.append(text.substr(position, open - position));
        const std::size_t close = text.find('}', open + 1);
        const std::string_view name =
            close == std::string_view::npos ? std::string_view() : text.substr(open + 1, close - open - 1);
        const auto field = std::find_if(fields.begin(), fields.end(),
                                        [name](const VornTextField& candidate) { return candidate.name == name; });
        if (close == std::string_view::npos || name.empty() || field == fields.end()) {
            // Not a placeholder: keep the brace and go on after it, so "{{path}" still fills the inner one.
            out.push_back('{');
            position = open + 1;
            continue;
        }
        out.append(field->value);
        position = close + 1;
    }
    if (position < text.size()) {
        out.append(text.substr(position));
    }
    return out;
}

[[nodiscard]] inline std::string vornFillText(std::string_view text, std::initializer_list<VornTextField> fields)
{
    return vornFillText(text, std::span<const VornTextField>(fields.begin(), fields.size()));
}

// " (note)", or nothing for an empty note: the optional tail many log lines and a few texts carry.
[[nodiscard]] inline std::string vornErrorNote(std::string_view note)
{
    return note.empty() ? std::string() : " (" + std::string(note) + ")";
}

// True when no two rows share a case or a name and every row has a name and an English text. A table declared
// one row short gets a value-initialised last row, which fails this, so a static_assert on it catches a case
// left out.
template <typename Case, std::size_t count>
[[nodiscard]] constexpr bool vornErrorTableIsWhole(const std::array<VornErrorCaseRow<Case>, count>& table)
{
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].name.empty() || table[i].en.empty()) {
            return false;
        }
        for (std::size_t j = i + 1; j < table.size(); ++j) {
            if (table[i].errorCase == table[j].errorCase || table[i].name == table[j].name) {
                return false;
            }
        }
    }
    return true;
}

// The row of `errorCase`. Every case has a row; the tests of each error walk all cases through it.
template <typename Case>
[[nodiscard]] constexpr const VornErrorCaseRow<Case>& vornErrorRow(std::span<const VornErrorCaseRow<Case>> table,
                                                                  Case errorCase)
{
    const auto found = std::find_if(table.begin(), table.end(),
                                    [errorCase](const VornErrorCaseRow<Case>& row) { return row.errorCase == errorCase; });
    return found != table.end() ? *found : table.front();
}

// The row's log line (its English text when it has none of its own), filled.
template <typename Case>
[[nodiscard]] std::string vornErrorLogLine(const VornErrorCaseRow<Case>& row, std::span<const VornTextField> fields)
{
    return vornFillText(row.logText.empty() ? row.en : row.logText, fields);
}

template <typename Case>
[[nodiscard]] std::string vornErrorLogLine(const VornErrorCaseRow<Case>& row,
                                           std::initializer_list<VornTextField> fields = {})
{
    return vornErrorLogLine(row, std::span<const VornTextField>(fields.begin(), fields.size()));
}

// The row's user text in `language`. The text is resolved as written, placeholders included, so a language pack
// translates one text per case, and only then filled.
template <typename Case>
[[nodiscard]] std::string vornErrorText(const VornErrorCaseRow<Case>& row, VornLanguage language,
                                        std::span<const VornTextField> fields)
{
    return vornFillText(vornText(row.en, row.tr, language), fields);
}

template <typename Case>
[[nodiscard]] std::string vornErrorText(const VornErrorCaseRow<Case>& row, VornLanguage language,
                                        std::initializer_list<VornTextField> fields = {})
{
    return vornErrorText(row, language, std::span<const VornTextField>(fields.begin(), fields.size()));
}
