/*
 * Builds one OTP error per case and compares its log line, English text and Turkish text with
 * fixed strings in a single comparison, so a change in wording or in the embedded number fails
 * that case.
 */
#include "kelo/core/crypto/OTPError.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VornErrorTexts.h"
#include "VornTestEnvironment.h"

namespace {

class OTPErrorTextsTest : public VornTempHomeTest {};

} // namespace

TEST_F(OTPErrorTextsTest, EveryCaseHasItsTextsInBothLanguages)
{
    struct Case {
        const char* label;
        OTPError error;
        std::string en;
        std::string tr;
    };
    // 1234567890123 does not fit in 32 bits, so that case fails if the digit count is narrowed on
    // its way into the text; -30 checks that the sign is kept.
    const std::vector<Case> cases = {
        {"digits", OTPError::unsupportedDigits(9), "Unsupported OTP digit count: 9.",
         "Desteklenmeyen OTP hane sayısı: 9."},
        {"large digits", OTPError::unsupportedDigits(1234567890123), "Unsupported OTP digit count: 1234567890123.",
         "Desteklenmeyen OTP hane sayısı: 1234567890123."},
        {"period", OTPError::unsupportedPeriod(-30), "Unsupported TOTP period: -30s.",
         "Desteklenmeyen TOTP periyodu: -30sn."},
        {"base32", OTPError::invalidBase32(), "Invalid Base32 OTP secret.", "Geçersiz Base32 OTP anahtarı."},
        {"uri", OTPError::invalidURI(), "Invalid otpauth:// URI.", "Geçersiz otpauth:// adresi."},
        {"scheme", OTPError::unsupportedScheme(), "Expected otpauth:// URI scheme.", "otpauth:// şeması bekleniyor."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The log line is the English text.
        EXPECT_EQ(vornErrorTexts(c.error), (VornErrorTexts {c.en, c.en, c.tr}));
    }
}
