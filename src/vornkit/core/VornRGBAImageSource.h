#pragma once

#include <filesystem>
#include <optional>

#include "vornkit/core/VornRGBAImage.h"

// Where decoded images come from: an image file or the system clipboard. The desktop layer implements it with
// the toolkit's decoders; the core only sees the resulting bitmap. Implementations bound the input's size and
// pixel count before decoding, since both sources are outside input.
class VornRGBAImageSource {
public:
    virtual ~VornRGBAImageSource() = default;

    // The first image in the file; nothing when the file cannot be read, is too large or is not an image.
    [[nodiscard]] virtual std::optional<VornRGBAImage> imageFromFile(const std::filesystem::path& path) const = 0;

    // The image on the clipboard; nothing when it holds none, or one that is too large or cannot be decoded.
    [[nodiscard]] virtual std::optional<VornRGBAImage> imageFromClipboard() const = 0;
};
