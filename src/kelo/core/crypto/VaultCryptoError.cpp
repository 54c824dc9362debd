#include "kelo/core/crypto/VaultCryptoError.h"

#include <array>
#include <utility>

#include "vornkit/localization/VornText.h"
#include "vornkit/utilities/VornPlainText.h"

namespace {

struct Texts {
    std::string en;
    std::string tr;
};

[[nodiscard]] Texts textsFor(VaultCryptoError::Case errorCase, std::int64_t value)
{
    using Case = VaultCryptoError::Case;
    switch (errorCase) {
    case Case::unsupportedFormatVersion:
        return {"Unsupported vault format version (" + VornPlainText::decimal(value) + ").",
                "Desteklenmeyen kasa format sürümü (" + VornPlainText::decimal(value) + ")."};
    case Case::invalidKDFRounds:
        return {"Invalid PBKDF2 round count: " + VornPlainText::decimal(value) + ".",
                "Geçersiz PBKDF2 tur sayısı: " + VornPlainText::decimal(value) + "."};
    case Case::keyDerivationFailed:
        return {"Key derivation failed (code " + VornPlainText::decimal(value) + ").",
                "Anahtar türetme başarısız oldu (kod " + VornPlainText::decimal(value) + ")."};
    case Case::randomGenerationFailed:
        return {"CSPRNG failure (OSStatus " + VornPlainText::decimal(value) + ").", "CSPRNG hatası (OSStatus " + VornPlainText::decimal(value) + ")."};
    case Case::emptyMasterPassword:
        return {"Master password cannot be empty.", "Ana parola boş olamaz."};
    case Case::invalidMagicHeader:
        return {"Not a valid VornKelo (.vornvault) file.", "Geçerli bir VornKelo (.vornvault) dosyası değil."};
    case Case::corruptedPayload:
        return {"Vault file is truncated or corrupted.", "Kasa dosyası bozuk veya eksik."};
    case Case::authenticationFailed:
        return {"Incorrect master password or vault integrity check failed.",
                "Ana parola yanlış veya kasa bütünlük doğrulaması başarısız."};
    case Case::invalidRecoveryKey:
        return {"Invalid VornKelo recovery key or checksum mismatch.",
                "Geçersiz kurtarma anahtarı veya sağlama toplamı hatası."};
    case Case::sessionKeyZeroized:
        return {"Vault session key has been cleared. Unlock the vault again.",
                "Kasa oturum anahtarı temizlendi. Kasayı yeniden açın."};
    }
    return {"Vault crypto error.", "Kasa şifreleme hatası."}; // unreachable
}

constexpr std::array<std::pair<VaultCryptoError::Case, std::string_view>, 10> caseNames{{
    {VaultCryptoError::Case::unsupportedFormatVersion, "unsupportedFormatVersion"},
    {VaultCryptoError::Case::invalidKDFRounds, "invalidKDFRounds"},
    {VaultCryptoError::Case::keyDerivationFailed, "keyDerivationFailed"},
    {VaultCryptoError::Case::randomGenerationFailed, "randomGenerationFailed"},
    {VaultCryptoError::Case::emptyMasterPassword, "emptyMasterPassword"},
    {VaultCryptoError::Case::invalidMagicHeader, "invalidMagicHeader"},
    {VaultCryptoError::Case::corruptedPayload, "corruptedPayload"},
    {VaultCryptoError::Case::authenticationFailed, "authenticationFailed"},
    {VaultCryptoError::Case::invalidRecoveryKey, "invalidRecoveryKey"},
    {VaultCryptoError::Case::sessionKeyZeroized, "sessionKeyZeroized"},
}};

} // namespace

VaultCryptoError::VaultCryptoError(Case errorCase, std::int64_t value, std::string detail)
    : VornError(detail.empty() ? textsFor(errorCase, value).en : textsFor(errorCase, value).en + " (" + detail + ")"),
      m_case(errorCase),
      m_value(value),
      m_detail(std::move(detail))
{
}

std::string VaultCryptoError::description() const
{
    const Texts texts = textsFor(m_case, m_value);
    return vornText(texts.en, texts.tr);
}

std::string VaultCryptoError::description(VornLanguage language) const
{
    const Texts texts = textsFor(m_case, m_value);
    return vornText(texts.en, texts.tr, language);
}

std::string_view rawValue(VaultCryptoError::Case errorCase) noexcept
{
    for (const auto& [value, name] : caseNames) {
        if (value == errorCase) {
            return name;
        }
    }
    return {}; // unreachable
}

std::optional<VaultCryptoError::Case> vaultCryptoErrorCaseFromRaw(std::string_view name) noexcept
{
    for (const auto& [value, caseName] : caseNames) {
        if (caseName == name) {
            return value;
        }
    }
    return std::nullopt;
}
