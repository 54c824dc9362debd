/*
 * A fixed table pairs each supported virtual key code with one X keysym, and a lookup scans it
 * from the start until the code matches. The table is built at compile time and is never changed,
 * so lookups share no mutable state and need no set-up. Codes without an entry give an empty
 * result, which registerHotkey in the X11 backend turns into a refusal.
 */
#include "vornkit/desktop/hotkeys/VornX11KeyMap.h"

#include <array>
#include <utility>

#include <X11/keysym.h>

namespace VornX11KeyMap {
namespace {

// One row of the table. Letters use the lowercase keysym, the one a key gives without Shift; Shift
// itself travels separately in the modifier mask.
struct Entry {
    // Not in the order of the characters: 0x16 is the 6 key and 0x17 the 5 key. Codes must stay
    // unique, since a second row with the same code would never be reached.
    std::uint32_t keyCode;
    std::uint32_t keysym;
};

// Virtual key codes of the ANSI keyboard (letters, digits and punctuation by position), then the layout-
// independent keys.
constexpr std::array entries = {
    Entry{0x00, XK_a}, Entry{0x01, XK_s}, Entry{0x02, XK_d}, Entry{0x03, XK_f}, Entry{0x04, XK_h},
    Entry{0x05, XK_g}, Entry{0x06, XK_z}, Entry{0x07, XK_x}, Entry{0x08, XK_c}, Entry{0x09, XK_v},
    Entry{0x0B, XK_b}, Entry{0x0C, XK_q}, Entry{0x0D, XK_w}, Entry{0x0E, XK_e}, Entry{0x0F, XK_r},
    Entry{0x10, XK_y}, Entry{0x11, XK_t}, Entry{0x12, XK_1}, Entry{0x13, XK_2}, Entry{0x14, XK_3},
    Entry{0x15, XK_4}, Entry{0x16, XK_6}, Entry{0x17, XK_5}, Entry{0x18, XK_equal}, Entry{0x19, XK_9},
    Entry{0x1A, XK_7}, Entry{0x1B, XK_minus}, Entry{0x1C, XK_8}, Entry{0x1D, XK_0},
    Entry{0x1E, XK_bracketright}, Entry{0x1F, XK_o}, Entry{0x20, XK_u}, Entry{0x21, XK_bracketleft},
    Entry{0x22, XK_i}, Entry{0x23, XK_p}, Entry{0x24, XK_Return}, Entry{0x25, XK_l}, Entry{0x26, XK_j},
    Entry{0x27, XK_apostrophe}, Entry{0x28, XK_k}, Entry{0x29, XK_semicolon}, Entry{0x2A, XK_backslash},
    Entry{0x2B, XK_comma}, Entry{0x2C, XK_slash}, Entry{0x2D, XK_n}, Entry{0x2E, XK_m}, Entry{0x2F, XK_period},
    Entry{0x30, XK_Tab}, Entry{0x31, XK_space}, Entry{0x32, XK_grave}, Entry{0x33, XK_BackSpace},
    Entry{0x35, XK_Escape}, Entry{0x40, XK_F17}, Entry{0x41, XK_KP_Decimal}, Entry{0x43, XK_KP_Multiply},
    Entry{0x45, XK_KP_Add}, Entry{0x47, XK_Clear}, Entry{0x4B, XK_KP_Divide}, Entry{0x4C, XK_KP_Enter},
    Entry{0x4E, XK_KP_Subtract}, Entry{0x4F, XK_F18}, Entry{0x50, XK_F19}, Entry{0x51, XK_KP_Equal},
    Entry{0x52, XK_KP_0}, Entry{0x53, XK_KP_1}, Entry{0x54, XK_KP_2}, Entry{0x55, XK_KP_3}, Entry{0x56, XK_KP_4},
    Entry{0x57, XK_KP_5}, Entry{0x58, XK_KP_6}, Entry{0x59, XK_KP_7}, Entry{0x5A, XK_F20}, Entry{0x5B, XK_KP_8},
    Entry{0x5C, XK_KP_9}, Entry{0x60, XK_F5}, Entry{0x61, XK_F6}, Entry{0x62, XK_F7}, Entry{0x63, XK_F3},
    Entry{0x64, XK_F8}, Entry{0x65, XK_F9}, Entry{0x67, XK_F11}, Entry{0x69, XK_F13}, Entry{0x6A, XK_F16},
    Entry{0x6B, XK_F14}, Entry{0x6D, XK_F10}, Entry{0x6F, XK_F12}, Entry{0x71, XK_F15}, Entry{0x72, XK_Help},
    Entry{0x73, XK_Home}, Entry{0x74, XK_Page_Up}, Entry{0x75, XK_Delete}, Entry{0x76, XK_F4}, Entry{0x77, XK_End},
    Entry{0x78, XK_F2}, Entry{0x79, XK_Page_Down}, Entry{0x7A, XK_F1}, Entry{0x7B, XK_Left}, Entry{0x7C, XK_Right},
    Entry{0x7D, XK_Down}, Entry{0x7E, XK_Up},
};

} // namespace

// The result is optional because 0 is a real key code, the A key, and cannot stand for "no key".
// Keypad keys have keysyms of their own: 0x12 gives XK_1 while 0x53 gives XK_KP_1, so a hot key on
// one does not grab the other.
std::optional<std::uint32_t> keysymForVirtualKey(std::uint32_t keyCode) noexcept
{
    for (const auto& entry : entries) {
        if (entry.keyCode == keyCode) {
            return entry.keysym;
        }
    }
    // Reached for gaps in the table such as 0x0A or 0x34.
    return std::nullopt;
}

} // namespace VornX11KeyMap
