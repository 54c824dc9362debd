/*
 * Forwards each request to the recogniser, the feature print or the image registration, and turns
 * malformed input into an invalidImage exception where those would return an empty result.
 */
#include "vornkit/desktop/vision/VornLocalVisionEngine.h"

#include "vornkit/desktop/vision/VornImageRegistration.h"
#include "vornkit/desktop/vision/VornVisionError.h"

VornLocalVisionEngine::VornLocalVisionEngine(VornTesseractTextRecognizer recognizer)
    : m_recognizer(std::move(recognizer))
{
}

VornLocalVisionEngine& VornLocalVisionEngine::shared()
{
    // Built on the first call with the default recogniser; the language makes this initialisation
    // thread-safe.
    static VornLocalVisionEngine engine;
    return engine;
}

std::vector<VornTextObservation> VornLocalVisionEngine::recognizeText(const VornRGBAImage& image,
                                                                      const VornTextRecognitionRequest& request)
{
    return m_recognizer.recognize(image, request);
}

std::optional<VornFeaturePrint> VornLocalVisionEngine::featurePrint(const VornRGBAImage& image)
{
    // compute() returns nothing only for a malformed image, so after this check callers get either
    // a print or an exception.
    if (!image.isWellFormed()) {
        throw VornVisionError(VornVisionError::Case::invalidImage);
    }
    return VornFeaturePrint::compute(image);
}

std::optional<QPointF> VornLocalVisionEngine::translationalRegistration(const VornRGBAImage& reference,
                                                                        const VornRGBAImage& target)
{
    // With malformed input ruled out, an empty result means that no shift could be scored.
    if (!reference.isWellFormed() || !target.isWellFormed()) {
        throw VornVisionError(VornVisionError::Case::invalidImage);
    }
    return VornImageRegistration::translation(reference, target);
}
