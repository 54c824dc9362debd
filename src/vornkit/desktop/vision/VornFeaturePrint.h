#pragma once

#include <optional>
#include <vector>

#include "vornkit/core/VornRGBAImage.h"

// A compact signature of an image for similarity: its brightness, composited over white and reduced to a
// 32 × 32 grid, with the mean removed and scaled to unit length. Two prints of the same picture at any size are
// close; the distance between prints is 0 for equal signatures and at most 2.
class VornFeaturePrint {
public:
    static constexpr int gridSize = 32;

    // Nothing for a malformed or empty image; VornVisionError for one too large to work on.
    [[nodiscard]] static std::optional<VornFeaturePrint> compute(const VornRGBAImage& image);
    explicit VornFeaturePrint(std::vector<float> values);

    // Euclidean distance between the two signatures.
    [[nodiscard]] double distance(const VornFeaturePrint& other) const;
    [[nodiscard]] const std::vector<float>& values() const noexcept { return m_values; }

    bool operator==(const VornFeaturePrint&) const = default;

private:
    std::vector<float> m_values;
};
