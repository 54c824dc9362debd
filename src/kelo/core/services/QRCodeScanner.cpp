#include "kelo/core/services/QRCodeService.h"

#include <climits>

// Results as UTF-8 text rather than the deprecated wide-string form.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include "kelo/core/services/QRCodeError.h"
#include "vornkit/utilities/VornPlainText.h"

namespace QRCodeService {
namespace {

constexpr std::uint8_t white = 255;

// Luminance with transparent pixels laid over white, so a dark code on a transparent background still reads.
std::vector<std::uint8_t> luminanceOverWhite(const VornRGBAImage& image)
{
    std::vector<std::uint8_t> lum(static_cast<std::size_t>(image.width) * image.height);
    for (std::size_t i = 0; i < lum.size(); ++i) {
        const std::uint8_t* p = image.pixels.data() + i * VornRGBAImage::bytesPerPixel;
        const unsigned alpha = p[3];
        const auto over = [alpha](unsigned channel) { return (channel * alpha + white * (255 - alpha) + 127) / 255; };
        lum[i] = ZXing::RGBToLum(over(p[0]), over(p[1]), over(p[2]));
    }
    return lum;
}

} // namespace

std::vector<std::string> scanQRCodes(const VornRGBAImage& image)
{
    if (!image.isWellFormed() || image.width > static_cast<std::uint32_t>(INT_MAX) ||
        image.height > static_cast<std::uint32_t>(INT_MAX)) {
        throw QRCodeError(QRCodeError::Case::invalidImage);
    }
    const std::vector<std::uint8_t> lum = luminanceOverWhite(image);
    const ZXing::ImageView view(lum.data(), static_cast<int>(image.width), static_cast<int>(image.height),
                                ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);

    std::vector<std::string> payloads;
    const auto read = [&] {
        for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
            if (!result.isValid()) {
                continue;
            }
            const std::string text = result.text();
            const std::string_view trimmed = VornPlainText::trimWhitespaceAndNewlines(text);
            if (!trimmed.empty()) {
                payloads.emplace_back(trimmed);
            }
        }
    };
    read();
    // The finder-pattern search misses some large codes at two pixels a module; an image that is one clean code
    // on white, as a screenshot or our own rendering is, still reads when taken whole.
    if (payloads.empty()) {
        hints.setIsPure(true);
        read();
    }
    if (payloads.empty()) {
        throw QRCodeError(QRCodeError::Case::noQRCodeFound);
    }
    return payloads;
}

std::vector<std::string> scanQRCodes(const std::filesystem::path& file, const VornRGBAImageSource& source)
{
    std::optional<VornRGBAImage> image = source.imageFromFile(file);
    if (!image) {
        throw QRCodeError(QRCodeError::Case::invalidImage);
    }
    return scanQRCodes(*image);
}

std::vector<std::string> scanQRCodesFromClipboard(const VornRGBAImageSource& source)
{
    std::optional<VornRGBAImage> image = source.imageFromClipboard();
    if (!image) {
        throw QRCodeError(QRCodeError::Case::clipboardHasNoImage);
    }
    return scanQRCodes(*image);
}

} // namespace QRCodeService
