#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/core/crypto/OTPConfiguration.h"
#include "vornkit/core/VornRGBAImage.h"
#include "vornkit/core/VornRGBAImageSource.h"

// Reads QR codes from bitmaps (to import a two-factor setup) and renders texts as QR code bitmaps (to show a
// setup, a URL or a public key). Stateless; every call runs to completion on the caller's thread.
namespace QRCodeService {

// The payload chosen from a scan: the text exactly as scanned, and the setup parsed from it.
struct OTPPayload {
    std::string raw;
    OTPConfiguration config;

    bool operator==(const OTPPayload&) const = default;
};

// Quiet zone drawn around every rendered code, in modules (the width QR readers expect).
inline constexpr int quietZoneModules = 4;
// Rendered canvases are at least this many pixels square.
inline constexpr long long minimumCanvasPixels = 64;
// Below this side the margin is fixed; from it on it is a twelfth of the side.
inline constexpr long long proportionalMarginFromPixels = 96;
inline constexpr long long fixedMarginPixels = 8;
inline constexpr long long marginDivisor = 12;
// Larger requests get no image rather than an allocation the caller never meant.
inline constexpr long long maximumCanvasPixels = 8192;

// Payload texts of every QR code in the image, trimmed, blank ones dropped, in the detector's order, duplicates
// kept. Throws QRCodeError: `invalidImage` for a malformed buffer, `noQRCodeFound` when none is left.
[[nodiscard]] std::vector<std::string> scanQRCodes(const VornRGBAImage& image);

// The same for an image file decoded by `source`; `invalidImage` when it cannot be decoded.
[[nodiscard]] std::vector<std::string> scanQRCodes(const std::filesystem::path& file,
                                                   const VornRGBAImageSource& source);

// The same for the clipboard's image; `clipboardHasNoImage` when there is none.
[[nodiscard]] std::vector<std::string> scanQRCodesFromClipboard(const VornRGBAImageSource& source);

// The first payload that parses as an otpauth URI, else the first that parses as a URI or bare Base32 secret
// after trimming. Throws QRCodeError `noValidOTPPayload` when none does.
[[nodiscard]] OTPPayload extractFirstOTPURI(const std::vector<std::string>& payloads);

// Canvas side for a requested size: the size rounded half away from zero, at least 64 pixels. Sizes beyond
// ±`maximumCanvasPixels` are taken as that bound.
[[nodiscard]] long long canvasPixels(double size);
// White margin around the code on a canvas rendered for the requested size.
[[nodiscard]] long long marginPixels(double size);

// The text as a QR code (level M) on a white square canvas, every module the same whole number of pixels with
// hard edges, the code and its quiet zone centred inside the margin (over it when only the whole canvas gives
// a pixel a module). Nothing for an empty text, text that is not UTF-8, text too long for a QR code or for
// the canvas, or a size that is not a finite number of at most `maximumCanvasPixels` either way.
[[nodiscard]] std::optional<VornRGBAImage> generateQRCodeImage(std::string_view text, double size);

} // namespace QRCodeService
