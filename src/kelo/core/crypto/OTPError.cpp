#include "kelo/core/crypto/OTPError.h"

#include "vornkit/localization/VornText.h"
#include "vornkit/utilities/VornPlainText.h"

namespace {

struct Texts {
    std::string en;
    std::string tr;
};

[[nodiscard]] Texts textsFor(OTPError::Case errorCase, std::int64_t value)
{
    switch (errorCase) {
    case OTPError::Case::unsupportedDigits:
        return {"Unsupported OTP digit count: " + VornPlainText::decimal(value) + ".",
                "Desteklenmeyen OTP hane sayısı: " + VornPlainText::decimal(value) + "."};
    case OTPError::Case::unsupportedPeriod:
        return {"Unsupported TOTP period: " + VornPlainText::decimal(value) + "s.",
                "Desteklenmeyen TOTP periyodu: " + VornPlainText::decimal(value) + "sn."};
    case OTPError::Case::invalidBase32:
        return {"Invalid Base32 OTP secret.", "Geçersiz Base32 OTP anahtarı."};
    case OTPError::Case::invalidURI:
        return {"Invalid otpauth:// URI.", "Geçersiz otpauth:// adresi."};
    case OTPError::Case::unsupportedScheme:
        return {"Expected otpauth:// URI scheme.", "otpauth:// şeması bekleniyor."};
    }
    return {"OTP error.", "OTP hatası."}; // unreachable
}

} // namespace

OTPError::OTPError(Case errorCase, std::int64_t value)
    : VornError(textsFor(errorCase, value).en), m_case(errorCase), m_value(value)
{
}

std::string OTPError::description() const
{
    const Texts texts = textsFor(m_case, m_value);
    return vornText(texts.en, texts.tr);
}
