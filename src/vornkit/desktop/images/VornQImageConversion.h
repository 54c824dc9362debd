#pragma once

#include <optional>

#include <QImage>

#include "vornkit/core/VornRGBAImage.h"

// Moves bitmaps between the toolkit's image type and the plain RGBA buffer the core works on.
namespace VornQImageConversion {

// The image as straight-alpha RGBA bytes; nothing for a null image.
[[nodiscard]] std::optional<VornRGBAImage> toRGBA(const QImage& image);

// A deep copy of the buffer as a displayable image; a null image when the buffer is malformed.
[[nodiscard]] QImage toQImage(const VornRGBAImage& image);

} // namespace VornQImageConversion
