/*
 * Turns RGBA pixels into a flat array of brightness values and derives smaller or 8-bit copies
 * from it. fromRGBA() does the validation; the other methods work on the values already held and
 * leave them unchanged.
 */
#include "vornkit/desktop/vision/VornGrayImage.h"

#include <algorithm>
#include <cmath>

#include "vornkit/desktop/vision/VornVisionError.h"

// Negative sides count as 0 here, since a direct cast to an unsigned size would ask for an
// enormous array.
VornGrayImage::VornGrayImage(int width, int height)
    : m_width(width), m_height(height),
      m_values(static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)), 0.0F)
{
}

VornGrayImage VornGrayImage::fromRGBA(const VornRGBAImage& image)
{
    // The side limit is checked before the casts to int below, so they cannot change the value.
    if (!image.isWellFormed() || image.width > maximumSide || image.height > maximumSide) {
        throw VornVisionError(VornVisionError::Case::invalidImage);
    }
    VornGrayImage gray(static_cast<int>(image.width), static_cast<int>(image.height));
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.pixels.data() + image.offset(x, y);
            // Rec. 601 luma; transparent parts show the white page behind them.
            const float luma = (0.299F * p[0] + 0.587F * p[1] + 0.114F * p[2]) / 255.0F;
            const float alpha = p[3] / 255.0F;
            gray.set(static_cast<int>(x), static_cast<int>(y), luma * alpha + (1.0F - alpha));
        }
    }
    return gray;
}

VornGrayImage VornGrayImage::halved() const
{
    // An odd last row or column is dropped: 5 × 3 becomes 2 × 1, and a side of 1 becomes 0.
    VornGrayImage half(m_width / 2, m_height / 2);
    for (int y = 0; y < half.m_height; ++y) {
        for (int x = 0; x < half.m_width; ++x) {
            half.set(x, y,
                     (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) / 4.0F);
        }
    }
    return half;
}

std::vector<unsigned char> VornGrayImage::bytes() const
{
    std::vector<unsigned char> out(m_values.size());
    std::transform(m_values.begin(), m_values.end(), out.begin(), [](float v) {
        // set() stores values unchecked, so they are clamped before the cast; 0.5 becomes 127.5
        // and rounds to 128.
        return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0F, 1.0F) * 255.0F));
    });
    return out;
}
