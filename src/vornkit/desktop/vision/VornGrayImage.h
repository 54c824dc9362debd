#pragma once

#include <cstdint>
#include <vector>

#include "vornkit/core/VornRGBAImage.h"

// Brightness of an image, 0 (black) to 1 (white), composited over white, row by row from the top; the working
// form of the feature print, the image registration and the text recogniser.
class VornGrayImage {
public:
    // Longer sides are refused rather than risking int overflow in pixel arithmetic.
    static constexpr std::uint32_t maximumSide = 1u << 20;

    VornGrayImage() = default;
    VornGrayImage(int width, int height);
    // Throws VornVisionError invalidImage for a malformed image or one with a side above maximumSide.
    [[nodiscard]] static VornGrayImage fromRGBA(const VornRGBAImage& image);

    [[nodiscard]] int width() const noexcept { return m_width; }
    [[nodiscard]] int height() const noexcept { return m_height; }
    [[nodiscard]] float at(int x, int y) const noexcept { return m_values[index(x, y)]; }
    void set(int x, int y, float value) noexcept { m_values[index(x, y)] = value; }
    // Half the size in each direction (rounded down), each value the mean of a 2 × 2 block.
    [[nodiscard]] VornGrayImage halved() const;
    // As bytes 0 to 255, for engines that take 8-bit images.
    [[nodiscard]] std::vector<unsigned char> bytes() const;

private:
    [[nodiscard]] std::size_t index(int x, int y) const noexcept
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x);
    }

    int m_width = 0;
    int m_height = 0;
    std::vector<float> m_values;
};
