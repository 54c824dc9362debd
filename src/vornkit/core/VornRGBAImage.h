#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// A decoded bitmap as plain bytes, shared by the core (which never links a GUI toolkit) and the desktop layer
// (which decodes files and clipboard images into it). Rows run top to bottom, four bytes a pixel in the order
// red, green, blue, alpha, alpha not premultiplied, no padding between rows.
struct VornRGBAImage {
    static constexpr std::size_t bytesPerPixel = 4;

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;

    bool operator==(const VornRGBAImage&) const = default;

    // Byte length of a width × height image; 0 when it would not fit in memory addresses.
    [[nodiscard]] static constexpr std::size_t byteCount(std::uint32_t width, std::uint32_t height) noexcept
    {
        const auto pixelCount = static_cast<unsigned __int128>(width) * height;
        const auto bytes = pixelCount * bytesPerPixel;
        return bytes > std::numeric_limits<std::size_t>::max() ? 0 : static_cast<std::size_t>(bytes);
    }

    // A width × height image filled with one colour.
    [[nodiscard]] static VornRGBAImage filled(std::uint32_t width, std::uint32_t height, std::uint8_t red,
                                              std::uint8_t green, std::uint8_t blue, std::uint8_t alpha = 255)
    {
        VornRGBAImage image;
        image.width = width;
        image.height = height;
        image.pixels.resize(byteCount(width, height));
        for (std::size_t i = 0; i + bytesPerPixel <= image.pixels.size(); i += bytesPerPixel) {
            image.pixels[i] = red;
            image.pixels[i + 1] = green;
            image.pixels[i + 2] = blue;
            image.pixels[i + 3] = alpha;
        }
        return image;
    }

    // Non-empty, and the pixel bytes match the dimensions exactly.
    [[nodiscard]] bool isWellFormed() const noexcept
    {
        return width > 0 && height > 0 && byteCount(width, height) != 0 && pixels.size() == byteCount(width, height);
    }

    [[nodiscard]] std::size_t offset(std::uint32_t x, std::uint32_t y) const noexcept
    {
        return (static_cast<std::size_t>(y) * width + x) * bytesPerPixel;
    }
};
