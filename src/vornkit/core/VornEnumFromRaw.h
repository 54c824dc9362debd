#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>

// The case among `cases` whose raw text (`raw(case)`) is `text`, exact and case-sensitive; nothing for any
// other text. Every enum's reverse lookup goes through here, so they all agree on what matches.
template <class Enum, class Cases, class Raw>
[[nodiscard]] constexpr std::optional<Enum> vornEnumFromRaw(const Cases& cases, std::string_view text, Raw raw) noexcept
{
    for (const Enum value : cases) {
        if (raw(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

template <class Enum, class Raw>
[[nodiscard]] constexpr std::optional<Enum> vornEnumFromRaw(std::initializer_list<Enum> cases, std::string_view text,
                                                            Raw raw) noexcept
{
    return vornEnumFromRaw<Enum, std::initializer_list<Enum>, Raw>(cases, text, raw);
}
