/*
 * Pins down, for each QRCodeError case, its raw name, its log line and the English and Turkish
 * texts shown to users. One table holds the expected values, and a loop builds an error from each
 * case and compares all of its texts at once. A change of wording therefore has to be made in the
 * table too.
 */
#include "kelo/core/services/QRCodeError.h"

#include <vector>

#include <gtest/gtest.h>

#include "VornErrorTexts.h"
#include "VornTestEnvironment.h"

namespace {

class QRCodeErrorTest : public VornTempHomeTest {};

} // namespace

TEST_F(QRCodeErrorTest, EveryCaseHasItsNameLogLineAndTexts)
{
    using C = QRCodeError::Case;
    struct Case {
        C errorCase;
        const char* name;
        // Filled in the order log line, English text, Turkish text.
        VornErrorTexts expected;
    };
    const std::vector<Case> cases = {
        {C::clipboardHasNoImage, "clipboardHasNoImage",
         {"the clipboard holds no image", "Clipboard does not contain an image. Take a screenshot of the 2FA QR code first.",
          "Panoda görsel bulunamadı. Önce 2FA QR kodunun ekran görüntüsünü panoya kopyalayın."}},
        {C::clipboardImageUnreadable, "clipboardImageUnreadable",
         {"the clipboard's image could not be decoded", "The image on the clipboard could not be read.",
          "Panodaki görsel okunamadı."}},
        {C::invalidImage, "invalidImage",
         {"the image could not be decoded", "Could not decode the selected image.", "Seçilen görsel çözümlenemedi."}},
        {C::noQRCodeFound, "noQRCodeFound",
         {"no QR code was found in the image", "No QR code was detected in this image.",
          "Bu görselde QR kodu algılanamadı."}},
        {C::noValidOTPPayload, "noValidOTPPayload",
         {"no QR payload holds an otpauth URI or a Base32 secret",
          "QR code detected, but it does not contain an otpauth:// URI or valid Base32 secret.",
          "QR kodu algılandı ancak geçerli bir otpauth:// adresi veya Base32 anahtarı içermiyor."}},
    };
    // Guards against a case without a row: noValidOTPPayload has to stay the last enumerator, so
    // with values counted from 0 its value 4 plus 1 equals the five rows.
    ASSERT_EQ(cases.size(), static_cast<std::size_t>(C::noValidOTPPayload) + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rawValue(c.errorCase), c.name);
        EXPECT_EQ(vornErrorTexts(QRCodeError(c.errorCase)), c.expected);
    }
}
