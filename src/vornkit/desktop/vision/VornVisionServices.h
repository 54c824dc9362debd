#pragma once

#include <string>
#include <vector>

#include <QImage>
#include <QPointF>

#include "vornkit/core/VornRGBAImage.h"
#include "vornkit/desktop/vision/VornFeaturePrint.h"
#include "vornkit/desktop/vision/VornOCRResult.h"
#include "vornkit/desktop/vision/VornVisionEngine.h"

// Text recognition, feature prints and translational offsets of images. Every call blocks until the engine is
// done and keeps nothing between calls. The forms without an engine use VornLocalVisionEngine::shared().
namespace VornVisionServices {

// Tries the requested level on the engine's default devices, then the same level on the processor only, then
// the fast level on the processor only; the last attempt's error is thrown when all three fail.
[[nodiscard]] VornOCRResult recognizeText(VornVisionEngine& engine, const VornRGBAImage& image,
                                          const std::vector<std::string>& languages, bool accurate);
[[nodiscard]] VornOCRResult recognizeText(const VornRGBAImage& image, const std::vector<std::string>& languages,
                                          bool accurate);
[[nodiscard]] VornOCRResult recognizeText(const QImage& image, const std::vector<std::string>& languages,
                                          bool accurate);

// Throws VornVisionError featurePrintUnavailable (code 1) when the engine produces no print.
[[nodiscard]] VornFeaturePrint featurePrint(VornVisionEngine& engine, const VornRGBAImage& image);
[[nodiscard]] VornFeaturePrint featurePrint(const VornRGBAImage& image);
[[nodiscard]] VornFeaturePrint featurePrint(const QImage& image);

// The translation aligning `to` with `from` (see VornImageRegistration); exactly (0, 0) when the engine found
// no alignment.
[[nodiscard]] QPointF translationalOffset(VornVisionEngine& engine, const VornRGBAImage& from, const VornRGBAImage& to);
[[nodiscard]] QPointF translationalOffset(const VornRGBAImage& from, const VornRGBAImage& to);
[[nodiscard]] QPointF translationalOffset(const QImage& from, const QImage& to);

} // namespace VornVisionServices
