/*
 * Reads text lines from an image with tesseract and reports each with its box and confidence.
 * recognize() converts the image to 8-bit grey, translates the language codes to model names,
 * starts an engine and passes it to readLines(). If hasText() finds no reading, the same engine
 * reads the image again as one block. Failures surface as VornVisionError, while an image without
 * text is a normal result.
 */
#include "vornkit/desktop/vision/VornTesseractTextRecognizer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string_view>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "vornkit/desktop/vision/VornGrayImage.h"
#include "vornkit/desktop/vision/VornVisionError.h"

namespace {

struct ModelName {
    std::string_view code;
    std::string_view model;
};

// Language codes (primary subtag, or the script variants of Chinese) to tesseract's model names.
constexpr std::array modelNamesByCode = {
    ModelName{"ar", "ara"}, ModelName{"az", "aze"}, ModelName{"bg", "bul"}, ModelName{"ca", "cat"},
    ModelName{"cs", "ces"}, ModelName{"da", "dan"}, ModelName{"de", "deu"}, ModelName{"el", "ell"},
    ModelName{"en", "eng"}, ModelName{"es", "spa"}, ModelName{"fa", "fas"}, ModelName{"fi", "fin"},
    ModelName{"fr", "fra"}, ModelName{"he", "heb"}, ModelName{"hi", "hin"}, ModelName{"hr", "hrv"},
    ModelName{"hu", "hun"}, ModelName{"id", "ind"}, ModelName{"it", "ita"}, ModelName{"ja", "jpn"},
    ModelName{"ko", "kor"}, ModelName{"ms", "msa"}, ModelName{"nb", "nor"}, ModelName{"no", "nor"},
    ModelName{"nl", "nld"}, ModelName{"pl", "pol"}, ModelName{"pt", "por"}, ModelName{"ro", "ron"},
    ModelName{"ru", "rus"}, ModelName{"sk", "slk"}, ModelName{"sv", "swe"}, ModelName{"th", "tha"},
    ModelName{"tr", "tur"}, ModelName{"uk", "ukr"}, ModelName{"vi", "vie"}, ModelName{"zh-hans", "chi_sim"},
    ModelName{"zh-hant", "chi_tra"}, ModelName{"zh", "chi_sim"},
};

std::string lowered(std::string_view text)
{
    std::string out(text);
    // The unsigned char parameter matters: std::tolower is undefined for the negative values a
    // plain char can hold in non-ASCII text.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::replace(out.begin(), out.end(), '_', '-');
    return out;
}

std::string modelName(const std::string& code)
{
    const std::string tag = lowered(code);
    // The first match wins, so the table must keep the longer Chinese codes ahead of "zh", whose
    // prefix test would catch them too. The hyphen in that test limits matches to whole subtags:
    // "pt_BR" arrives as "pt-br" and gives "por", while "eng" does not match "en".
    for (const auto& entry : modelNamesByCode) {
        if (tag == entry.code || tag.rfind(std::string(entry.code) + "-", 0) == 0) {
            return std::string(entry.model);
        }
    }
    // The code is returned as given, not lowered, because model names are exact: "chi_sim" would
    // otherwise become "chi-sim".
    return code;
}

// Tesseract allocates the text it returns with new[], so the default deleter of a unique_ptr to
// char would not fit.
struct TextDeleter {
    void operator()(char* text) const noexcept { delete[] text; }
};

} // namespace

VornTesseractTextRecognizer::VornTesseractTextRecognizer(std::optional<std::filesystem::path> dataDirectory)
    : m_dataDirectory(std::move(dataDirectory))
{
}

// Joins the names with "+", tesseract's notation for several models at once: {"tr", "en"} gives
// "tur+eng". Order is kept and repeats are not removed, so {"en-US", "en-GB"} gives "eng+eng".
// Empty codes are skipped, and a list of nothing else falls back to "eng".
std::string VornTesseractTextRecognizer::modelNames(const std::vector<std::string>& languages)
{
    std::string names;
    for (const auto& language : languages) {
        const std::string name = modelName(language);
        if (name.empty()) {
            continue;
        }
        names += names.empty() ? name : "+" + name;
    }
    return names.empty() ? "eng" : names;
}

namespace {

// Reads every text line tesseract found on the page set up in `api`.
std::vector<VornTextObservation> readLines(tesseract::TessBaseAPI& api, int width, int height)
{
    if (api.Recognize(nullptr) != 0) {
        throw VornVisionError(VornVisionError::Case::recognitionFailed, "tesseract could not recognise the image");
    }
    std::vector<VornTextObservation> observations;
    // The caller owns the iterator, which refers to results inside `api`; it is released on
    // return, while the engine is still alive. A null one means there are no results to walk.
    const std::unique_ptr<tesseract::ResultIterator> lines(api.GetIterator());
    if (!lines) {
        return observations;
    }
    constexpr auto level = tesseract::RIL_TEXTLINE;
    do {
        // In this do-while loop, continue jumps to the condition, so Next() still advances past a
        // skipped line.
        if (lines->Empty(level)) {
            continue;
        }
        const std::unique_ptr<char, TextDeleter> raw(lines->GetUTF8Text(level));
        std::string text = raw ? std::string(raw.get()) : std::string();
        // Tesseract ends a line's text with a line feed. Trimming also turns a line of blanks into
        // an empty string, which then gets no candidate below.
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
            text.pop_back();
        }
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        if (!lines->BoundingBox(level, &left, &top, &right, &bottom)) {
            continue;
        }
        // In a 1000 × 500 image, a line from (100, 50) to (300, 100) gets x 0.1, y (500 - 100) /
        // 500 = 0.8, width 0.2 and height 0.1.
        VornTextObservation observation;
        // Tesseract counts pixels from the top left; the boxes here are fractions from the lower left.
        observation.boundingBox = QRectF(static_cast<double>(left) / width, static_cast<double>(height - bottom) / height,
                                         static_cast<double>(right - left) / width,
                                         static_cast<double>(bottom - top) / height);
        // A line without text keeps its box but has no candidates, so callers must not assume
        // there is a first one. Confidence comes as a percentage: 87 becomes 0.87.
        if (!text.empty()) {
            const float confidence = std::clamp(lines->Confidence(level) / 100.0F, 0.0F, 1.0F);
            observation.candidates.push_back({std::move(text), confidence});
        }
        observations.push_back(std::move(observation));
    } while (lines->Next(level));
    return observations;
}

// Counting observations would not do: a list of boxes without readings still has to trigger the
// second pass.
bool hasText(const std::vector<VornTextObservation>& observations)
{
    return std::any_of(observations.begin(), observations.end(),
                       [](const VornTextObservation& observation) { return !observation.candidates.empty(); });
}

} // namespace

std::vector<VornTextObservation> VornTesseractTextRecognizer::recognize(const VornRGBAImage& image,
                                                                        const VornTextRecognitionRequest& request) const
{
    // The conversion comes first, so a malformed or oversized image is refused before any model is
    // loaded.
    const std::vector<unsigned char> gray = VornGrayImage::fromRGBA(image).bytes();
    const std::string models = modelNames(request.languages);
    // Each call has its own engine, so concurrent calls share no recognition state; the price is
    // loading the models every time.
    tesseract::TessBaseAPI api;
    const std::string dataPath = m_dataDirectory ? m_dataDirectory->string() : std::string();
    // A null path selects the library's default folder. `dataPath` is a named string so that the
    // pointer stays valid throughout the call.
    if (api.Init(m_dataDirectory ? dataPath.c_str() : nullptr, models.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
        throw VornVisionError(VornVisionError::Case::recognitionUnavailable, "no recognition model for " + models);
    }
    // Dictionary correction is tesseract's default; switching it off is the only choice there is.
    if (!request.usesLanguageCorrection) {
        (void)api.SetVariable("load_system_dawg", "0");
        (void)api.SetVariable("load_freq_dawg", "0");
    }
    if (request.level == VornTextRecognitionRequest::Level::fast) {
        (void)api.SetVariable("tessedit_do_invert", "0");
    }

    // fromRGBA() has already refused sides above maximumSide, so both values fit an int.
    const int width = static_cast<int>(image.width);
    const int height = static_cast<int>(image.height);
    api.SetPageSegMode(tesseract::PSM_AUTO);
    // The grey buffer has one byte per pixel and no padding between rows, so the row stride equals
    // the width.
    api.SetImage(gray.data(), width, height, 1, width);
    // The image carries no resolution; tesseract sizes text by its own measure once it has one.
    api.SetSourceResolution(300);
    auto observations = readLines(api, width, height);
    if (hasText(observations)) {
        return observations;
    }
    // Page layout analysis takes a few large, isolated characters for pictures; read the image as one block of
    // text before concluding that it holds none.
    api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    // Setting the image again clears the first pass's results, so the new mode starts afresh; the
    // resolution belongs to the image and is set after it once more.
    api.SetImage(gray.data(), width, height, 1, width);
    api.SetSourceResolution(300);
    // This result stands even if it is empty, and boxes without text from the first pass are
    // dropped.
    return readLines(api, width, height);
}
