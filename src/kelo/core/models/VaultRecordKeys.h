#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>

#include "kelo/core/models/VaultField.h"

// The derived views of a record's list: its size, its keys in ascending byte order, for each of those the
// field's place in the list, and the way back.
template <typename Record>
struct VaultRecordKeys {
    static constexpr std::size_t count = std::tuple_size_v<decltype(VaultRecordFields<Record>::fields)>;

    static constexpr std::array<std::size_t, count> sortedOrder = [] {
        const std::array<std::string_view, count> keys =
            std::apply([](const auto&... field) { return std::array<std::string_view, count>{field.key...}; },
                       VaultRecordFields<Record>::fields);
        std::array<std::size_t, count> order{};
        for (std::size_t index = 0; index < count; ++index) {
            order[index] = index;
        }
        std::sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        return order;
    }();

    static constexpr std::array<std::string_view, count> sortedKeys = [] {
        const std::array<std::string_view, count> keys =
            std::apply([](const auto&... field) { return std::array<std::string_view, count>{field.key...}; },
                       VaultRecordFields<Record>::fields);
        std::array<std::string_view, count> sorted{};
        for (std::size_t index = 0; index < count; ++index) {
            sorted[index] = keys[sortedOrder[index]];
        }
        return sorted;
    }();

    // For each field of the list, its place among the sorted keys.
    static constexpr std::array<std::size_t, count> sortedPosition = [] {
        std::array<std::size_t, count> position{};
        for (std::size_t index = 0; index < count; ++index) {
            position[sortedOrder[index]] = index;
        }
        return position;
    }();

    static_assert(std::adjacent_find(sortedKeys.begin(), sortedKeys.end()) == sortedKeys.end(),
                  "a record lists a key twice");
    // Written as they are, without the writer's checks at run time (VaultJsonWriter::checkedKey).
    static_assert(std::all_of(sortedKeys.begin(), sortedKeys.end(),
                              [](std::string_view key) {
                                  return std::all_of(key.begin(), key.end(), [](char c) {
                                      const auto byte = static_cast<unsigned char>(c);
                                      return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
                                  });
                              }),
                  "a record's key needs escaping in JSON");
};
