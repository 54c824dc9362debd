#pragma once

#include <optional>

#include <QPointF>

#include "vornkit/core/VornRGBAImage.h"

// Measures how far one image is shifted against another: an exhaustive search of whole-pixel shifts on a
// coarse copy of both images (at most 64 pixels on a side), scored by normalised cross-correlation of their
// overlap, then refined level by level up to full size. Shifts up to a third of the image in each direction are
// found.
namespace VornImageRegistration {

// The translation that, applied to `target`, lays it over `reference`, in pixels, x to the right and y upward
// (the origin at the lower left, as the recognised text's boxes have it). Nothing when either image is
// malformed or neither has any texture to match; VornVisionError for an image too large to work on.
[[nodiscard]] std::optional<QPointF> translation(const VornRGBAImage& reference, const VornRGBAImage& target);

} // namespace VornImageRegistration
