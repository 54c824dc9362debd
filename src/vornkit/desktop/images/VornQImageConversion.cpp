/*
 * Both directions go through Format_RGBA8888, whose bytes lie in R, G, B, A order on any machine,
 * and copy row by row between QImage's scan lines and one tightly packed buffer. Neither result
 * shares memory with its source.
 */
#include "vornkit/desktop/images/VornQImageConversion.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace VornQImageConversion {

std::optional<VornRGBAImage> toRGBA(const QImage& image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        return std::nullopt;
    }
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    // A null image here means the conversion failed, for example for lack of memory.
    if (rgba.isNull()) {
        return std::nullopt;
    }
    VornRGBAImage out;
    out.width = static_cast<std::uint32_t>(rgba.width());
    out.height = static_cast<std::uint32_t>(rgba.height());
    // Widened before multiplying, so that the row size and the offsets below are computed in
    // size_t.
    const std::size_t rowBytes = static_cast<std::size_t>(out.width) * VornRGBAImage::bytesPerPixel;
    out.pixels.resize(VornRGBAImage::byteCount(out.width, out.height));
    // Rows of a QImage may be padded; the buffer's are not.
    for (std::uint32_t y = 0; y < out.height; ++y) {
        std::memcpy(out.pixels.data() + y * rowBytes, rgba.constScanLine(static_cast<int>(y)), rowBytes);
    }
    return out;
}

QImage toQImage(const VornRGBAImage& image)
{
    // QImage takes int sides, so larger values would turn negative in the casts below.
    if (!image.isWellFormed() || image.width > static_cast<std::uint32_t>(INT_MAX) ||
        image.height > static_cast<std::uint32_t>(INT_MAX)) {
        return {};
    }
    QImage out(static_cast<int>(image.width), static_cast<int>(image.height), QImage::Format_RGBA8888);
    if (out.isNull()) {
        return {};
    }
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * VornRGBAImage::bytesPerPixel;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        std::memcpy(out.scanLine(static_cast<int>(y)), image.pixels.data() + y * rowBytes, rowBytes);
    }
    return out;
}

} // namespace VornQImageConversion
