/*
 * Checks that a vault crypto error carries the right case name, English and Turkish texts and
 * optional detail. One table pairs an error from its factory function with the exact strings
 * expected, and a loop compares them with the name lookup, the combined texts and the per-language
 * description. A second test adds a detail and shows which of the texts it reaches.
 */
#include "kelo/core/crypto/VaultCryptoError.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VornErrorTexts.h"
#include "VornTestEnvironment.h"

namespace {

class VaultCryptoErrorTest : public VornTempHomeTest {};

} // namespace

TEST_F(VaultCryptoErrorTest, EveryCaseHasItsNameAndTextsInBothLanguages)
{
    struct Case {
        VaultCryptoError error;
        const char* name;
        std::string en;
        std::string tr;
    };
    // The round count is the largest 32-bit unsigned number, which would print as -1 if it were
    // formatted as signed, while code -2 checks that a sign survives.
    const std::vector<Case> cases = {
        {VaultCryptoError::unsupportedFormatVersion(7), "unsupportedFormatVersion",
         "Unsupported vault format version (7).", "Desteklenmeyen kasa format sürümü (7)."},
        {VaultCryptoError::invalidKDFRounds(4294967295U), "invalidKDFRounds", "Invalid PBKDF2 round count: 4294967295.",
         "Geçersiz PBKDF2 tur sayısı: 4294967295."},
        {VaultCryptoError::keyDerivationFailed(-2), "keyDerivationFailed", "Key derivation failed (code -2).",
         "Anahtar türetme başarısız oldu (kod -2)."},
        {VaultCryptoError::randomGenerationFailed(3), "randomGenerationFailed", "CSPRNG failure (OSStatus 3).",
         "CSPRNG hatası (OSStatus 3)."},
        {VaultCryptoError::emptyMasterPassword(), "emptyMasterPassword", "Master password cannot be empty.",
         "Ana parola boş olamaz."},
        {VaultCryptoError::invalidMagicHeader(), "invalidMagicHeader", "Not a valid VornKelo (.vornvault) file.",
         "Geçerli bir VornKelo (.vornvault) dosyası değil."},
        {VaultCryptoError::corruptedPayload(), "corruptedPayload", "Vault file is truncated or corrupted.",
         "Kasa dosyası bozuk veya eksik."},
        {VaultCryptoError::authenticationFailed(), "authenticationFailed",
         "Incorrect master password or vault integrity check failed.",
         "Ana parola yanlış veya kasa bütünlük doğrulaması başarısız."},
        {VaultCryptoError::invalidRecoveryKey(), "invalidRecoveryKey",
         "Invalid VornKelo recovery key or checksum mismatch.", "Geçersiz kurtarma anahtarı veya sağlama toplamı hatası."},
        {VaultCryptoError::sessionKeyZeroized(), "sessionKeyZeroized",
         "Vault session key has been cleared. Unlock the vault again.",
         "Kasa oturum anahtarı temizlendi. Kasayı yeniden açın."},
    };
    // This takes the enumerators to run from zero without gaps, so ten rows match a value of 9 for
    // sessionKeyZeroized. A new case needs a row here, and sessionKeyZeroized has to stay last.
    ASSERT_EQ(cases.size(), static_cast<std::size_t>(VaultCryptoError::Case::sessionKeyZeroized) + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rawValue(c.error.errorCase()), c.name);
        EXPECT_EQ(vaultCryptoErrorCaseFromRaw(c.name), c.error.errorCase());
        // Without a detail the log line, first of the three, is the same as the English text.
        EXPECT_EQ(vornErrorTexts(c.error), (VornErrorTexts {c.en, c.en, c.tr}));
        EXPECT_EQ(c.error.description(VornLanguage::en), c.en);
        EXPECT_EQ(c.error.description(VornLanguage::tr), c.tr);
    }
    // Lookup goes by exact spelling, so a capital first letter finds nothing.
    EXPECT_EQ(vaultCryptoErrorCaseFromRaw("AuthenticationFailed"), std::nullopt);
    EXPECT_EQ(vaultCryptoErrorCaseFromRaw(""), std::nullopt);
}

TEST_F(VaultCryptoErrorTest, DetailGoesToTheLogLineOnly)
{
    // The braces in the detail must come out as typed and not be taken for a placeholder when the
    // text is put together.
    const auto error = VaultCryptoError::corruptedPayload("items[0].title: {detail}");
    EXPECT_EQ(vornErrorTexts(error),
              (VornErrorTexts {"Vault file is truncated or corrupted. (items[0].title: {detail})",
                               "Vault file is truncated or corrupted.", "Kasa dosyası bozuk veya eksik."}));
    EXPECT_EQ(error.detail(), "items[0].title: {detail}");
}
