/*
 * Supplies the log line, the raw name and the user's text for each QR code error case from a
 * single table. A row holds the case, its name, the log wording, then the English and the Turkish
 * text. The constructor, description and rawValue all find their row through qrCodeErrorRow.
 */
#include "kelo/core/services/QRCodeError.h"

#include <array>

#include "vornkit/core/VornErrorTable.h"
#include "vornkit/language/VornLanguage.h"

namespace {

using QRCodeCase = QRCodeError::Case;
using QRCodeRow = VornErrorCaseRow<QRCodeCase>;

// The macOS screenshot shortcut is left out of the clipboard text: desktops on Linux each have their own.
constexpr std::array<QRCodeRow, 5> qrCodeErrorRows {{
    {QRCodeCase::clipboardHasNoImage, "clipboardHasNoImage", "the clipboard holds no image",
     "Clipboard does not contain an image. Take a screenshot of the 2FA QR code first.",
     "Panoda görsel bulunamadı. Önce 2FA QR kodunun ekran görüntüsünü panoya kopyalayın."},
    {QRCodeCase::clipboardImageUnreadable, "clipboardImageUnreadable", "the clipboard's image could not be decoded",
     "The image on the clipboard could not be read.", "Panodaki görsel okunamadı."},
    {QRCodeCase::invalidImage, "invalidImage", "the image could not be decoded", "Could not decode the selected image.",
     "Seçilen görsel çözümlenemedi."},
    {QRCodeCase::noQRCodeFound, "noQRCodeFound", "no QR code was found in the image",
     "No QR code was detected in this image.", "Bu görselde QR kodu algılanamadı."},
    {QRCodeCase::noValidOTPPayload, "noValidOTPPayload", "no QR payload holds an otpauth URI or a Base32 secret",
     "QR code detected, but it does not contain an otpauth:// URI or valid Base32 secret.",
     "QR kodu algılandı ancak geçerli bir otpauth:// adresi veya Base32 anahtarı içermiyor."},
}};
// Runs while compiling, so a table that fails the check stops the build.
static_assert(vornErrorTableIsWhole(qrCodeErrorRows));

[[nodiscard]] const QRCodeRow& qrCodeErrorRow(QRCodeCase errorCase)
{
    return vornErrorRow<QRCodeCase>(qrCodeErrorRows, errorCase);
}

} // namespace

// The base class is initialised before m_case, so the log line has to be built from the parameter.
QRCodeError::QRCodeError(Case errorCase) : VornError(vornErrorLogLine(qrCodeErrorRow(errorCase))), m_case(errorCase) {}

std::string QRCodeError::description() const
{
    // The language is asked for on each call, whereas the log line is fixed at construction.
    return vornErrorText(qrCodeErrorRow(m_case), VornLanguages::current());
}

std::string_view rawValue(QRCodeError::Case errorCase) noexcept
{
    // The name comes from a string literal in the table, so the view stays valid after the error
    // is gone.
    return qrCodeErrorRow(errorCase).name;
}
