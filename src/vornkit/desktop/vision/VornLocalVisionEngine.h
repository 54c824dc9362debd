#pragma once

#include "vornkit/desktop/vision/VornTesseractTextRecognizer.h"
#include "vornkit/desktop/vision/VornVisionEngine.h"

// The engines this system has: tesseract for text, VornFeaturePrint for similarity and VornImageRegistration
// for offsets. Holds no state between calls, so one instance serves every thread.
class VornLocalVisionEngine final : public VornVisionEngine {
public:
    explicit VornLocalVisionEngine(VornTesseractTextRecognizer recognizer = VornTesseractTextRecognizer());

    [[nodiscard]] static VornLocalVisionEngine& shared();

    [[nodiscard]] std::vector<VornTextObservation> recognizeText(const VornRGBAImage& image,
                                                                 const VornTextRecognitionRequest& request) override;
    [[nodiscard]] std::optional<VornFeaturePrint> featurePrint(const VornRGBAImage& image) override;
    [[nodiscard]] std::optional<QPointF> translationalRegistration(const VornRGBAImage& reference,
                                                                   const VornRGBAImage& target) override;

private:
    VornTesseractTextRecognizer m_recognizer;
};
