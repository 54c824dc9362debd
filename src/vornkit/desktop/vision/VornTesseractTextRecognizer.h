#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vornkit/core/VornRGBAImage.h"
#include "vornkit/desktop/vision/VornTextObservation.h"
#include "vornkit/desktop/vision/VornTextRecognitionRequest.h"

// Text recognition with tesseract's LSTM engine, one line of text per observation: page layout analysis
// first, and the whole image read as one block when that finds no text. Language codes in the
// usual form ("en", "tr-TR", "zh-Hant") are mapped to tesseract's model names; other texts pass through as
// model names ("eng"). Tesseract runs on the processor only, so `cpuOnly` changes nothing; the fast level
// skips the second pass over inverted (light-on-dark) text.
class VornTesseractTextRecognizer {
public:
    // `dataDirectory`: tesseract's model folder; nothing uses the library's own default.
    explicit VornTesseractTextRecognizer(std::optional<std::filesystem::path> dataDirectory = std::nullopt);

    // Throws VornVisionError: invalidImage, recognitionUnavailable (no model for a language), recognitionFailed.
    [[nodiscard]] std::vector<VornTextObservation> recognize(const VornRGBAImage& image,
                                                             const VornTextRecognitionRequest& request) const;

    // "tr-TR" gives "tur"; an empty list gives "eng".
    [[nodiscard]] static std::string modelNames(const std::vector<std::string>& languages);

private:
    std::optional<std::filesystem::path> m_dataDirectory;
};
