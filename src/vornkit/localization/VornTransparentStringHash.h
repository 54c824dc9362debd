#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

// Hash that lets maps keyed by std::string be probed with a std::string_view.
struct VornTransparentStringHash {
    using is_transparent = void;
    [[nodiscard]] std::size_t operator()(std::string_view text) const noexcept
    {
        return std::hash<std::string_view> {}(text);
    }
};

using VornStringMap = std::unordered_map<std::string, std::string, VornTransparentStringHash, std::equal_to<>>;
