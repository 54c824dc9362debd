#pragma once

#include <filesystem>
#include <vector>

#include <QByteArray>
#include <QImage>

// The program's icon for desktops and launchers: the application's own emblem in white glass on a rounded tile
// of its deep-emerald palette, so it reads on light and dark panels alike. Written into an icon theme folder
// (hicolor) as one scalable SVG and PNGs of the usual sizes.
namespace KeloDesktopIcon {

// The name the desktop entry's Icon= gives.
inline constexpr const char* iconName = "com.zarquelon.vornkelo";
[[nodiscard]] const std::vector<int>& pngSizes();

// The icon drawn into a square of `pixelSize` (16 to 1024); a null image outside that range.
[[nodiscard]] QImage render(int pixelSize);
// The same drawing as an SVG document: the tile as vector shapes, the emblem as an embedded 512-pixel image.
[[nodiscard]] QByteArray svg();
// Writes <theme>/scalable/apps/<name>.svg and <theme>/<n>x<n>/apps/<name>.png; throws std::runtime_error when a
// file cannot be written.
void writeTheme(const std::filesystem::path& themeDirectory);

} // namespace KeloDesktopIcon
