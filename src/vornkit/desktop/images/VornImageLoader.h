#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "vornkit/core/VornRGBAImageSource.h"

class QClipboard;
class QMimeData;

// Decodes image files and clipboard images with the toolkit's readers into RGBA buffers. Both are outside
// input, so the encoded size and the pixel count are checked before any decoding, and anything larger, or
// anything the readers cannot decode, gives no image.
class VornImageLoader final : public VornRGBAImageSource {
public:
    struct Limits {
        std::uint64_t maxEncodedBytes = 64ULL * 1024 * 1024;
        // About an 8K screenshot.
        std::uint64_t maxPixels = 40'000'000;
    };

    VornImageLoader();
    // `clipboard` is the application's clipboard when none is given; it must outlive the loader.
    explicit VornImageLoader(Limits limits, QClipboard* clipboard = nullptr);

    [[nodiscard]] std::optional<VornRGBAImage> imageFromFile(const std::filesystem::path& path) const override;
    [[nodiscard]] std::optional<VornRGBAImage> imageFromClipboard() const override;

    // The first image encoded in `bytes`.
    [[nodiscard]] static std::optional<VornRGBAImage> decode(std::span<const std::uint8_t> bytes, const Limits& limits);
    // The image a clipboard offers: encoded image types first (PNG, then TIFF, then any other), else an image
    // this process put there itself.
    [[nodiscard]] static std::optional<VornRGBAImage> fromMimeData(const QMimeData* mimeData, const Limits& limits);

private:
    Limits m_limits;
    QClipboard* m_clipboard;
};
