/*
 * Turns engine output into results for callers, and failures or absent output into errors,
 * fallbacks or defaults. Each operation has three layers: the QImage form converts the picture,
 * the VornRGBAImage form picks the shared engine, and the form taking an engine does the work.
 * Text recognition adds a chain of attempts, where `attempt` makes one request and the public
 * function decides what follows a failure.
 */
#include "vornkit/desktop/vision/VornVisionServices.h"

#include <exception>

#include "vornkit/desktop/images/VornQImageConversion.h"
#include "vornkit/desktop/vision/VornLocalVisionEngine.h"
#include "vornkit/desktop/vision/VornVisionError.h"

namespace VornVisionServices {
namespace {

// Throws invalidImage when the conversion yields nothing, before any engine is called.
VornRGBAImage rgba(const QImage& image)
{
    auto converted = VornQImageConversion::toRGBA(image);
    if (!converted) {
        throw VornVisionError(VornVisionError::Case::invalidImage);
    }
    return std::move(*converted);
}

VornOCRResult attempt(VornVisionEngine& engine, const VornRGBAImage& image, const std::vector<std::string>& languages,
                      VornTextRecognitionRequest::Level level, bool cpuOnly)
{
    VornTextRecognitionRequest request;
    request.level = level;
    request.cpuOnly = cpuOnly;
    request.usesLanguageCorrection = true;
    request.automaticallyDetectsLanguage = true;
    request.languages = languages;
    VornOCRResult result;
    for (auto& observation : engine.recognizeText(image, request)) {
        // An observation without readings gives no line; front() on an empty vector would be
        // undefined.
        if (observation.candidates.empty()) {
            continue;
        }
        // Candidates come best first, so the front one is kept. Its text can be moved because the
        // engine's vector is not used after this loop.
        auto& best = observation.candidates.front();
        result.lines.push_back({std::move(best.text), observation.boundingBox, best.confidence});
    }
    return result;
}

} // namespace

VornOCRResult recognizeText(VornVisionEngine& engine, const VornRGBAImage& image,
                            const std::vector<std::string>& languages, bool accurate)
{
    using Level = VornTextRecognitionRequest::Level;
    // With `accurate` true the attempts run accurate, accurate on the processor, fast on the
    // processor; with false all three use the fast level.
    const Level level = accurate ? Level::accurate : Level::fast;
    // Only the last attempt's error is reported; the earlier ones are what the fallbacks are for.
    try {
        // Only an exception leads to the next attempt: a result without lines is returned as it
        // is.
        return attempt(engine, image, languages, level, false);
    } catch (const std::exception&) {
    }
    try {
        return attempt(engine, image, languages, level, true);
    } catch (const std::exception&) {
    }
    return attempt(engine, image, languages, Level::fast, true);
}

VornOCRResult recognizeText(const VornRGBAImage& image, const std::vector<std::string>& languages, bool accurate)
{
    return recognizeText(VornLocalVisionEngine::shared(), image, languages, accurate);
}

VornOCRResult recognizeText(const QImage& image, const std::vector<std::string>& languages, bool accurate)
{
    return recognizeText(rgba(image), languages, accurate);
}

VornFeaturePrint featurePrint(VornVisionEngine& engine, const VornRGBAImage& image)
{
    auto print = engine.featurePrint(image);
    if (!print) {
        throw VornVisionError(VornVisionError::Case::featurePrintUnavailable);
    }
    return std::move(*print);
}

VornFeaturePrint featurePrint(const VornRGBAImage& image)
{
    return featurePrint(VornLocalVisionEngine::shared(), image);
}

VornFeaturePrint featurePrint(const QImage& image)
{
    return featurePrint(rgba(image));
}

QPointF translationalOffset(VornVisionEngine& engine, const VornRGBAImage& from, const VornRGBAImage& to)
{
    // Zero stands both for no alignment and for images that already line up, so callers cannot
    // tell the two apart.
    return engine.translationalRegistration(from, to).value_or(QPointF(0, 0));
}

QPointF translationalOffset(const VornRGBAImage& from, const VornRGBAImage& to)
{
    return translationalOffset(VornLocalVisionEngine::shared(), from, to);
}

QPointF translationalOffset(const QImage& from, const QImage& to)
{
    return translationalOffset(rgba(from), rgba(to));
}

} // namespace VornVisionServices
