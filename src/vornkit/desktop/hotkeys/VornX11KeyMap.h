#pragma once

#include <cstdint>
#include <optional>

// Maps the descriptors' virtual key codes (positions on the ANSI keyboard, 0x23 is P) to the X keysym that the
// US layout puts at that position. The X backend grabs every keycode that produces that keysym.
namespace VornX11KeyMap {

[[nodiscard]] std::optional<std::uint32_t> keysymForVirtualKey(std::uint32_t keyCode) noexcept;

} // namespace VornX11KeyMap
