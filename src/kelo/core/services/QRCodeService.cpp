#include "kelo/core/services/QRCodeService.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include <qrencode.h>

#include "kelo/core/crypto/OTPEngine.h"
#include "kelo/core/crypto/OTPError.h"
#include "kelo/core/services/QRCodeError.h"
#include "vornkit/utilities/VornPlainText.h"
#include "vornkit/utilities/VornUtf8.h"

namespace QRCodeService {
namespace {

constexpr std::string_view otpauthPrefix = "otpauth://";
constexpr std::uint8_t white = 255;
constexpr std::uint8_t black = 0;

bool startsWithOtpauth(std::string_view text)
{
    return VornPlainText::asciiLower(text.substr(0, std::min(text.size(), otpauthPrefix.size()))) == otpauthPrefix;
}

// Halves away from zero, within the bound so the rounding cannot overflow.
long long roundedSide(double size)
{
    const auto bound = static_cast<double>(maximumCanvasPixels);
    return std::llround(std::isnan(size) ? 0.0 : std::clamp(size, -bound, bound));
}

struct QRcodeDeleter {
    void operator()(QRcode* code) const noexcept { QRcode_free(code); }
};

} // namespace

OTPPayload extractFirstOTPURI(const std::vector<std::string>& payloads)
{
    // An otpauth URI written at the very start wins over any bare secret, wherever it stands in the list.
    for (const std::string& payload : payloads) {
        if (!startsWithOtpauth(payload)) {
            continue;
        }
        try {
            return {payload, OTPEngine::parseURI(payload)};
        } catch (const OTPError&) {
        }
    }
    for (const std::string& payload : payloads) {
        if (VornPlainText::trimWhitespaceAndNewlines(payload).empty()) {
            continue;
        }
        try {
            return {payload, OTPEngine::parseURIOrSecret(payload)};
        } catch (const OTPError&) {
        }
    }
    throw QRCodeError(QRCodeError::Case::noValidOTPPayload);
}

long long canvasPixels(double size)
{
    return std::max(roundedSide(size), minimumCanvasPixels);
}

long long marginPixels(double size)
{
    const long long side = roundedSide(size);
    return side < proportionalMarginFromPixels ? fixedMarginPixels : side / marginDivisor;
}

std::optional<VornRGBAImage> generateQRCodeImage(std::string_view text, double size)
{
    if (text.empty() || !VornUtf8::isValid(text) || text.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    if (!std::isfinite(size) || std::fabs(size) > static_cast<double>(maximumCanvasPixels)) {
        return std::nullopt;
    }
    const std::unique_ptr<QRcode, QRcodeDeleter> code(
        QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0,
                          QR_ECLEVEL_M));
    if (!code || code->width <= 0) {
        return std::nullopt;
    }

    // Every module is the same whole number of pixels: a module a pixel wider than its neighbour, as a
    // fractional scale draws them, throws readers off the code's grid. The code with its quiet zone is centred
    // in the space inside the margin, or in the whole canvas when it fits only there.
    const long long modules = code->width;
    const long long cells = modules + 2 * quietZoneModules;
    const long long canvas = canvasPixels(size);
    long long pixelsPerModule = (canvas - 2 * marginPixels(size)) / cells;
    if (pixelsPerModule == 0) {
        pixelsPerModule = canvas / cells;
    }
    if (pixelsPerModule == 0) {
        return std::nullopt;
    }
    const long long origin = (canvas - cells * pixelsPerModule) / 2 + quietZoneModules * pixelsPerModule;

    VornRGBAImage image = VornRGBAImage::filled(static_cast<std::uint32_t>(canvas),
                                                static_cast<std::uint32_t>(canvas), white, white, white);
    for (long long row = 0; row < modules; ++row) {
        for (long long column = 0; column < modules; ++column) {
            // Bit 0 of each module byte is set for a dark module.
            if ((code->data[row * modules + column] & 1U) == 0) {
                continue;
            }
            for (long long dy = 0; dy < pixelsPerModule; ++dy) {
                const auto y = static_cast<std::uint32_t>(origin + row * pixelsPerModule + dy);
                for (long long dx = 0; dx < pixelsPerModule; ++dx) {
                    const std::size_t at =
                        image.offset(static_cast<std::uint32_t>(origin + column * pixelsPerModule + dx), y);
                    image.pixels[at] = black;
                    image.pixels[at + 1] = black;
                    image.pixels[at + 2] = black;
                }
            }
        }
    }
    return image;
}

} // namespace QRCodeService
