#pragma once

#include <optional>
#include <vector>

#include <QPointF>

#include "vornkit/core/VornRGBAImage.h"
#include "vornkit/desktop/vision/VornFeaturePrint.h"
#include "vornkit/desktop/vision/VornTextObservation.h"
#include "vornkit/desktop/vision/VornTextRecognitionRequest.h"

// The image-analysis engines behind VornVisionServices. Each call is synchronous and independent of the
// others; failures are thrown.
class VornVisionEngine {
public:
    virtual ~VornVisionEngine() = default;

    [[nodiscard]] virtual std::vector<VornTextObservation> recognizeText(const VornRGBAImage& image,
                                                                         const VornTextRecognitionRequest& request) = 0;
    // At most one print; nothing when the engine produced none.
    [[nodiscard]] virtual std::optional<VornFeaturePrint> featurePrint(const VornRGBAImage& image) = 0;
    // The translation aligning `target` with `reference`; nothing when the engine found no alignment.
    [[nodiscard]] virtual std::optional<QPointF> translationalRegistration(const VornRGBAImage& reference,
                                                                           const VornRGBAImage& target) = 0;
};
