/*
 * Holds the colours of each palette in one private hex table and hands them out in the forms
 * callers need. Ground stops and the accent are built from that table through hexOf on each call.
 * The decimal stops are a second, separately written table of the same ground colours, so a
 * changed ground has to be edited in both. Names map to palettes by searching allCases with
 * rawValue, which keeps the two directions in step.
 */
#include "vornkit/desktop/design/VornProductPalette.h"

#include <cstdint>

#include "vornkit/desktop/design/VornGlassTokens.h"

namespace VornProductPalettes {
namespace {

// Colours of one palette as 0xRRGGBB, in the order the initialisers in hexOf list them.
struct PaletteHex {
    std::uint32_t topLeft;
    std::uint32_t middle;
    std::uint32_t bottomRight;
    std::uint32_t accent;
};

PaletteHex hexOf(VornProductPalette palette)
{
    // Without a default branch, a compiler that checks enum switches can point out a palette added
    // without colours here.
    switch (palette) {
    case VornProductPalette::deepViolet: return {0x462A7D, 0x311F59, 0x1D133B, 0xA98BFF};
    case VornProductPalette::deepCrimson: return {0x7A2248, 0x4A1634, 0x240D1D, 0xFF6B9D};
    case VornProductPalette::deepAmber: return {0x783C1E, 0x4A2515, 0x24130C, 0xFFA95C};
    case VornProductPalette::deepEmerald: return {0x156256, 0x103F3D, 0x0B2124, 0x47E6C1};
    case VornProductPalette::deepCobalt: return {0x1D4E89, 0x16335E, 0x0D1C38, 0x5CC4FF};
    case VornProductPalette::deepIndigo: return {0x24347A, 0x182356, 0x0D1433, 0x7CA4FF};
    case VornProductPalette::deepAbyss: return {0x1F4A5C, 0x153445, 0x0C1F2B, 0x66D9EF};
    case VornProductPalette::deepCoral: return {0x6E1F63, 0x471645, 0x240B26, 0xF472D0};
    case VornProductPalette::deepCyan: return {0x0D5668, 0x0B3A4A, 0x07202B, 0x38E8FF};
    }
    return {0x156256, 0x103F3D, 0x0B2124, 0x47E6C1}; // unreachable
}

} // namespace

// The views point at string literals, so they stay valid for the whole run.
std::string_view rawValue(VornProductPalette palette)
{
    switch (palette) {
    case VornProductPalette::deepViolet: return "deepViolet";
    case VornProductPalette::deepCrimson: return "deepCrimson";
    case VornProductPalette::deepAmber: return "deepAmber";
    case VornProductPalette::deepEmerald: return "deepEmerald";
    case VornProductPalette::deepCobalt: return "deepCobalt";
    case VornProductPalette::deepIndigo: return "deepIndigo";
    case VornProductPalette::deepAbyss: return "deepAbyss";
    case VornProductPalette::deepCoral: return "deepCoral";
    case VornProductPalette::deepCyan: return "deepCyan";
    }
    return {}; // unreachable
}

std::optional<VornProductPalette> fromRaw(std::string_view raw)
{
    // Only palettes listed in allCases can be found, so a new enumerator has to be added there as
    // well as to rawValue.
    for (const VornProductPalette palette : allCases) {
        if (rawValue(palette) == raw)
            return palette;
    }
    return std::nullopt;
}

VornGroundStops groundStops(VornProductPalette palette)
{
    const PaletteHex hex = hexOf(palette);
    return {vornColorFromHex(hex.topLeft), vornColorFromHex(hex.middle), vornColorFromHex(hex.bottomRight)};
}

QColor accentColor(VornProductPalette palette)
{
    return vornColorFromHex(hexOf(palette).accent);
}

std::array<VornRGB, 3> rgbStops(VornProductPalette palette)
{
    // Each channel is the hex byte divided by 255 and rounded to three places: deepViolet's top
    // left red is 0x46 = 70, and 70 / 255 = 0.2745 gives 0.275.
    switch (palette) {
    case VornProductPalette::deepViolet: return {{{0.275, 0.165, 0.49}, {0.192, 0.122, 0.349}, {0.114, 0.075, 0.231}}};
    case VornProductPalette::deepCrimson: return {{{0.478, 0.133, 0.282}, {0.29, 0.086, 0.204}, {0.141, 0.051, 0.114}}};
    case VornProductPalette::deepAmber: return {{{0.471, 0.235, 0.118}, {0.29, 0.145, 0.082}, {0.141, 0.075, 0.047}}};
    case VornProductPalette::deepEmerald: return {{{0.082, 0.384, 0.337}, {0.063, 0.247, 0.239}, {0.043, 0.129, 0.141}}};
    case VornProductPalette::deepCobalt: return {{{0.114, 0.306, 0.537}, {0.086, 0.2, 0.369}, {0.051, 0.11, 0.22}}};
    case VornProductPalette::deepIndigo: return {{{0.141, 0.204, 0.478}, {0.094, 0.137, 0.337}, {0.051, 0.078, 0.2}}};
    case VornProductPalette::deepAbyss: return {{{0.122, 0.29, 0.361}, {0.082, 0.204, 0.271}, {0.047, 0.122, 0.169}}};
    case VornProductPalette::deepCoral: return {{{0.431, 0.122, 0.388}, {0.278, 0.086, 0.271}, {0.141, 0.043, 0.149}}};
    case VornProductPalette::deepCyan: return {{{0.051, 0.337, 0.408}, {0.043, 0.227, 0.29}, {0.027, 0.125, 0.169}}};
    }
    return {}; // unreachable
}

} // namespace VornProductPalettes
