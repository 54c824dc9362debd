/*
 * Averages an image's brightness over a fixed grid, then centres and normalises the 1024 averages,
 * so that overall brightness and contrast drop out and the pattern remains. The passes share one
 * cell array and must run in order: sum, average, centre, scale. Two such signatures are then
 * compared by Euclidean distance.
 */
#include "vornkit/desktop/vision/VornFeaturePrint.h"

#include <cmath>
#include <stdexcept>

#include "vornkit/desktop/vision/VornGrayImage.h"

std::optional<VornFeaturePrint> VornFeaturePrint::compute(const VornRGBAImage& image)
{
    if (!image.isWellFormed()) {
        return std::nullopt;
    }
    const VornGrayImage gray = VornGrayImage::fromRGBA(image);
    std::vector<double> cells(static_cast<std::size_t>(gridSize) * gridSize, 0.0);
    std::vector<double> weights(cells.size(), 0.0);
    // Each pixel adds to the cell its centre falls in, so every pixel counts once at any image size.
    for (int y = 0; y < gray.height(); ++y) {
        const int cy = static_cast<int>((static_cast<long long>(y) * gridSize) / gray.height());
        for (int x = 0; x < gray.width(); ++x) {
            // Integer division keeps the cell within 0 to 31: at width 100, x = 50 gives 16 and x
            // = 99 gives 31. At width 16 only even columns are hit.
            const int cx = static_cast<int>((static_cast<long long>(x) * gridSize) / gray.width());
            const std::size_t cell = static_cast<std::size_t>(cy) * gridSize + static_cast<std::size_t>(cx);
            cells[cell] += gray.at(x, y);
            weights[cell] += 1.0;
        }
    }
    double mean = 0;
    std::size_t filled = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (weights[i] > 0) {
            cells[i] /= weights[i];
            mean += cells[i];
            ++filled;
        }
    }
    // Dividing by the filled cells alone keeps empty ones from pulling the mean down.
    mean /= static_cast<double>(filled);
    // An image smaller than the grid leaves cells without pixels: they take the mean and so add nothing.
    double norm = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i] = weights[i] > 0 ? cells[i] - mean : 0.0;
        norm += cells[i] * cells[i];
    }
    norm = std::sqrt(norm);
    std::vector<float> values(cells.size(), 0.0F);
    // An evenly coloured image has nothing left after centring. It keeps an all-zero print, which
    // avoids a division by almost zero and lies at distance 1 from a unit-length print.
    if (norm > 1e-9) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            values[i] = static_cast<float>(cells[i] / norm);
        }
    }
    return VornFeaturePrint(std::move(values));
}

VornFeaturePrint::VornFeaturePrint(std::vector<float> values) : m_values(std::move(values)) {}

double VornFeaturePrint::distance(const VornFeaturePrint& other) const
{
    // The public constructor accepts a vector of any length, and the loop below would read past
    // the end of a shorter one.
    if (m_values.size() != other.m_values.size()) {
        throw std::invalid_argument("feature prints of different sizes");
    }
    double sum = 0;
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        const double d = static_cast<double>(m_values[i]) - other.m_values[i];
        sum += d * d;
    }
    return std::sqrt(sum);
}
