#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <QByteArray>
#include <QImage>

#include "vornkit/desktop/emblems/VornAppIdentity.h"
#include "vornkit/desktop/emblems/VornEmblemTone.h"

class QPainter;

// Turns an app identity into its emblem: picks the app's drawing, draws it in the white-glass tone on the
// emblem canvas into a square image, and hands out cached images at any point size and scale, or PNG bytes.
// Sizes are bounded before anything is allocated.
namespace VornEmblemRenderer {

inline constexpr double minimumPointSize = 10;
inline constexpr double minimumScale = 1;
inline constexpr double maximumScale = 3;
inline constexpr int minimumPixelSize = 16;
// Far above any size a screen shows an emblem at; bounds the memory one request can take (16 MiB).
inline constexpr int maximumPixelSize = 2048;
inline constexpr int cacheCountLimit = 256;
// Marks a template image, to be tinted by whoever shows it.
inline constexpr const char* templateTextKey = "VornTemplate";

// Draws the identity's glyph on a painter already set up as the canvas; true when a drawing was found.
bool drawFlatEmblem(VornAppIdentity identity, QPainter& painter, const VornEmblemTone& tone);

// Maps the 100 x 100 canvas onto a square of `pixelSize`: (50, 50) at the centre, 60 units spanning 88 %.
void setUpCanvas(QPainter& painter, double pixelSize);

// The emblem drawn into a fresh transparent ARGB32 (premultiplied) image of pixelSize x pixelSize; a null image
// when pixelSize is outside 1 to maximumPixelSize.
[[nodiscard]] QImage makeBitmap(VornAppIdentity identity, int pixelSize);

// Pixel count for a request: point size at least 10 (10 when not a number, at most maximumPixelSize), scale
// within 1 to 3 (3 when not a number), the product rounded half away from zero, within 16 to maximumPixelSize.
[[nodiscard]] double clampedPointSize(double pointSize);
[[nodiscard]] int pixelCount(double pointSize, double scale);
[[nodiscard]] std::string cacheKey(VornAppIdentity identity, int pixelCount, bool asTemplate);

// A cached image whose device pixel ratio makes it pointSize x pointSize logical pixels. Two requests with the
// same identity, pixel count and template flag share one image (the first request's point size).
[[nodiscard]] QImage image(VornAppIdentity identity, double pointSize, double scale, bool asTemplate);
[[nodiscard]] bool isTemplateImage(const QImage& image);

// The emblem as a PNG of exactly pixelSize pixels (not cached); nothing when the size is out of range.
[[nodiscard]] std::optional<QByteArray> pngData(VornAppIdentity identity, int pixelSize);

[[nodiscard]] std::size_t cachedImageCount();
void clearCache();

} // namespace VornEmblemRenderer
