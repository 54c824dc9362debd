#include "kelo/core/services/QRCodeError.h"

#include <array>

#include "vornkit/core/VornErrorTable.h"
#include "vornkit/localization/VornText.h"

namespace {

using Case = QRCodeError::Case;
using Row = VornErrorCaseRow<Case>;

// The macOS screenshot shortcut is left out of the clipboard text: desktops on Linux each have their own.
constexpr std::array<Row, 4> rows {{
    {Case::clipboardHasNoImage, "clipboardHasNoImage", "the clipboard holds no image",
     "Clipboard does not contain an image. Take a screenshot of the 2FA QR code first.",
     "Panoda görsel bulunamadı. Önce 2FA QR kodunun ekran görüntüsünü panoya kopyalayın."},
    {Case::invalidImage, "invalidImage", "the image could not be decoded", "Could not decode the selected image.",
     "Seçilen görsel çözümlenemedi."},
    {Case::noQRCodeFound, "noQRCodeFound", "no QR code was found in the image",
     "No QR code was detected in this image.", "Bu görselde QR kodu algılanamadı."},
    {Case::noValidOTPPayload, "noValidOTPPayload", "no QR payload holds an otpauth URI or a Base32 secret",
     "QR code detected, but it does not contain an otpauth:// URI or valid Base32 secret.",
     "QR kodu algılandı ancak geçerli bir otpauth:// adresi veya Base32 anahtarı içermiyor."},
}};

[[nodiscard]] const Row& rowOf(Case errorCase)
{
    return vornErrorRow<Case>(rows, errorCase);
}

} // namespace

QRCodeError::QRCodeError(Case errorCase) : VornError(std::string(rowOf(errorCase).logText)), m_case(errorCase) {}

std::string QRCodeError::description() const
{
    const Row& row = rowOf(m_case);
    return vornText(row.en, row.tr);
}

std::string_view rawValue(QRCodeError::Case errorCase) noexcept
{
    return rowOf(errorCase).name;
}
