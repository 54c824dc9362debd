#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QColor>

// The nine dark grounds of the suite's products: a three-stop diagonal gradient, lightest top left, and one accent.
// This application draws on deepEmerald.
enum class VornProductPalette {
    deepViolet,
    deepCrimson,
    deepAmber,
    deepEmerald,
    deepCobalt,
    deepIndigo,
    deepAbyss,
    deepCoral,
    deepCyan,
};

struct VornGroundStops {
    QColor topLeft;
    QColor middle;
    QColor bottomRight;
};

struct VornRGB {
    double r = 0;
    double g = 0;
    double b = 0;
    friend bool operator==(const VornRGB&, const VornRGB&) = default;
};

namespace VornProductPalettes {

inline constexpr std::array<VornProductPalette, 9> allCases = {
    VornProductPalette::deepViolet, VornProductPalette::deepCrimson, VornProductPalette::deepAmber,
    VornProductPalette::deepEmerald, VornProductPalette::deepCobalt, VornProductPalette::deepIndigo,
    VornProductPalette::deepAbyss, VornProductPalette::deepCoral, VornProductPalette::deepCyan,
};

// The case name, which is also the encoded form.
[[nodiscard]] std::string_view rawValue(VornProductPalette palette);
// Exactly a case name; anything else (other capitals, a prefix, empty) is no palette.
[[nodiscard]] std::optional<VornProductPalette> fromRaw(std::string_view raw);

[[nodiscard]] VornGroundStops groundStops(VornProductPalette palette);
[[nodiscard]] QColor accentColor(VornProductPalette palette);
// The ground stops as fixed three-place decimals, topLeft, middle, bottomRight.
[[nodiscard]] std::array<VornRGB, 3> rgbStops(VornProductPalette palette);

} // namespace VornProductPalettes
