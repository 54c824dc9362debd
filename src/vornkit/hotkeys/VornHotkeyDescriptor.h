#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include <nlohmann/json_fwd.hpp>

// One key combination: a layout-independent virtual key code as the suite's descriptors store it (the P key
// is 0x23) and a modifier mask (command 0x0100, shift 0x0200, option 0x0800, control 0x1000).
struct VornHotkeyDescriptor {
    std::uint32_t keyCode = 0;
    std::uint32_t carbonModifiers = 0;

    static constexpr std::uint32_t commandFlag = 0x0100;
    static constexpr std::uint32_t shiftFlag = 0x0200;
    static constexpr std::uint32_t optionFlag = 0x0800;
    static constexpr std::uint32_t controlFlag = 0x1000;
    static constexpr std::uint32_t cmdShiftFlag = commandFlag | shiftFlag;
    static constexpr std::uint32_t cmdOptionFlag = commandFlag | optionFlag;

    bool operator==(const VornHotkeyDescriptor&) const = default;
};

// Both keys are required; a missing key or a value that is not an unsigned 32-bit number throws VornHotkeyError.
void to_json(nlohmann::json& json, const VornHotkeyDescriptor& descriptor);
void from_json(const nlohmann::json& json, VornHotkeyDescriptor& descriptor);

template <>
struct std::hash<VornHotkeyDescriptor> {
    std::size_t operator()(const VornHotkeyDescriptor& d) const noexcept
    {
        return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(d.keyCode) << 32) | d.carbonModifiers);
    }
};
