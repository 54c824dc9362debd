#include "kelo/core/services/QRCodeError.h"

#include "vornkit/localization/VornText.h"

namespace {

std::string logText(QRCodeError::Case errorCase)
{
    switch (errorCase) {
    case QRCodeError::Case::clipboardHasNoImage:
        return "the clipboard holds no image";
    case QRCodeError::Case::invalidImage:
        return "the image could not be decoded";
    case QRCodeError::Case::noQRCodeFound:
        return "no QR code was found in the image";
    case QRCodeError::Case::noValidOTPPayload:
        return "no QR payload holds an otpauth URI or a Base32 secret";
    }
    return "QR code error"; // unreachable
}

} // namespace

QRCodeError::QRCodeError(Case errorCase) : VornError(logText(errorCase)), m_case(errorCase) {}

std::string QRCodeError::description() const
{
    switch (m_case) {
    case Case::clipboardHasNoImage:
        // The macOS screenshot shortcut is left out: desktops on Linux each have their own.
        return vornText("Clipboard does not contain an image. Take a screenshot of the 2FA QR code first.",
                        "Panoda görsel bulunamadı. Önce 2FA QR kodunun ekran görüntüsünü panoya kopyalayın.");
    case Case::invalidImage:
        return vornText("Could not decode the selected image.", "Seçilen görsel çözümlenemedi.");
    case Case::noQRCodeFound:
        return vornText("No QR code was detected in this image.", "Bu görselde QR kodu algılanamadı.");
    case Case::noValidOTPPayload:
        return vornText("QR code detected, but it does not contain an otpauth:// URI or valid Base32 secret.",
                        "QR kodu algılandı ancak geçerli bir otpauth:// adresi veya Base32 anahtarı içermiyor.");
    }
    return {}; // unreachable
}

std::string_view rawValue(QRCodeError::Case errorCase) noexcept
{
    switch (errorCase) {
    case QRCodeError::Case::clipboardHasNoImage:
        return "clipboardHasNoImage";
    case QRCodeError::Case::invalidImage:
        return "invalidImage";
    case QRCodeError::Case::noQRCodeFound:
        return "noQRCodeFound";
    case QRCodeError::Case::noValidOTPPayload:
        return "noValidOTPPayload";
    }
    return {}; // unreachable
}
