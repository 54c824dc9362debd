/*
 * Finds a whole-pixel shift between two images by searching from coarse to fine. Both images are
 * halved in step into two lists of equal length, the smallest pair is searched exhaustively, and
 * the winning shift is doubled and corrected at each larger size. bestShift() does the searching
 * at every level, with correlation() as its score. Only the ranking of scores matters: no minimum
 * is demanded, so unrelated but textured images still give a shift.
 */
#include "vornkit/desktop/vision/VornImageRegistration.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "vornkit/desktop/vision/VornGrayImage.h"

namespace VornImageRegistration {
namespace {

// Halving stops once the reference's longer side is within this limit: 1000 × 800 goes through
// 500, 250 and 125 to 62 × 50.
constexpr int coarsestSide = 64;
// No side is halved below this, so a narrow image stops early: 4000 × 20 ends at 2000 × 10.
constexpr int smallestSide = 8;
constexpr int refineRadius = 2;
// A handful of pixels can match almost perfectly by chance, so such overlaps get no score.
constexpr long minimumOverlapPixels = 16;

struct Shift {
    int x = 0;
    int y = 0;
};

// Correlation of reference(x, y) with target(x + shift.x, y + shift.y) over their overlap; nothing when the
// overlap is too small or flat in either image.
std::optional<double> correlation(const VornGrayImage& reference, const VornGrayImage& target, Shift shift)
{
    // The bounds keep both x and x + shift.x inside their images. With both 60 wide, a shift of 20
    // compares x from 0 to 39, and a shift of -20 compares 20 to 59.
    const int x0 = std::max(0, -shift.x);
    const int x1 = std::min(reference.width(), target.width() - shift.x);
    const int y0 = std::max(0, -shift.y);
    const int y1 = std::min(reference.height(), target.height() - shift.y);
    if (x1 <= x0 || y1 <= y0) {
        return std::nullopt;
    }
    const long count = static_cast<long>(x1 - x0) * (y1 - y0);
    if (count < minimumOverlapPixels) {
        return std::nullopt;
    }
    double sumA = 0;
    double sumB = 0;
    double sumAA = 0;
    double sumBB = 0;
    double sumAB = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const double a = reference.at(x, y);
            const double b = target.at(x + shift.x, y + shift.y);
            sumA += a;
            sumB += b;
            sumAA += a * a;
            sumBB += b * b;
            sumAB += a * b;
        }
    }
    const double n = static_cast<double>(count);
    const double varianceA = sumAA - sumA * sumA / n;
    const double varianceB = sumBB - sumB * sumB / n;
    // These are sums of squared deviations, hence the limit scaled by n. It also keeps the divisor
    // below away from zero.
    if (varianceA <= 1e-9 * n || varianceB <= 1e-9 * n) {
        return std::nullopt;
    }
    return (sumAB - sumA * sumB / n) / std::sqrt(varianceA * varianceB);
}

// The best shift among x in [fromX, toX] and y in [fromY, toY]; on equal scores the smaller shift wins.
std::optional<Shift> bestShift(const VornGrayImage& reference, const VornGrayImage& target, int fromX, int toX,
                               int fromY, int toY)
{
    std::optional<Shift> best;
    double bestScore = 0;
    for (int y = fromY; y <= toY; ++y) {
        for (int x = fromX; x <= toX; ++x) {
            const auto score = correlation(reference, target, {x, y});
            if (!score) {
                continue;
            }
            // Repeating patterns can score alike at several shifts. Between 3 and -1 along one
            // axis, -1 wins; the tolerance keeps rounding noise from deciding.
            const bool smaller = best && std::abs(x) + std::abs(y) < std::abs(best->x) + std::abs(best->y);
            if (!best || *score > bestScore + 1e-12 || (std::abs(*score - bestScore) <= 1e-12 && smaller)) {
                best = Shift{x, y};
                bestScore = *score;
            }
        }
    }
    return best;
}

} // namespace

// A target whose content sits 10 pixels right of and 4 below the reference's gives (-10, 4): left
// by 10 and up by 4.
std::optional<QPointF> translation(const VornRGBAImage& reference, const VornRGBAImage& target)
{
    if (!reference.isWellFormed() || !target.isWellFormed()) {
        return std::nullopt;
    }
    std::vector<VornGrayImage> references{VornGrayImage::fromRGBA(reference)};
    std::vector<VornGrayImage> targets{VornGrayImage::fromRGBA(target)};
    while (std::max(references.back().width(), references.back().height()) > coarsestSide &&
           std::min({references.back().width(), references.back().height(), targets.back().width(),
                     targets.back().height()}) >= 2 * smallestSide) {
        references.push_back(references.back().halved());
        targets.push_back(targets.back().halved());
    }

    const VornGrayImage& coarseReference = references.back();
    // A third of the coarse size bounds the search: at 62 wide that is ±20, or ±320 pixels after
    // four doublings.
    const int rangeX = coarseReference.width() / 3;
    const int rangeY = coarseReference.height() / 3;
    auto shift = bestShift(coarseReference, targets.back(), -rangeX, rangeX, -rangeY, rangeY);
    if (!shift) {
        return std::nullopt;
    }
    // The coarsest level is already searched, so this starts one below it and ends at full size;
    // with a single level it does not run.
    for (std::size_t level = references.size() - 1; level-- > 0;) {
        const int x = shift->x * 2;
        const int y = shift->y * 2;
        const auto refined = bestShift(references[level], targets[level], x - refineRadius, x + refineRadius,
                                       y - refineRadius, y + refineRadius);
        // Without a score at this level the doubled estimate is carried on. Otherwise a coarse (5,
        // -3) is searched from 8 to 12 and from -8 to -4.
        shift = refined ? *refined : Shift{x, y};
    }
    // The target's content sits at +shift (y down) from the reference's; laying it over the reference moves it
    // back, and y turns upward.
    return QPointF(-shift->x, shift->y);
}

} // namespace VornImageRegistration
