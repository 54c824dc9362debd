/*
 * Checks the exact sentences shown for failed vault operations, in English and in Turkish. Each
 * table row packs a typed error into an exception_ptr, the form describe takes, beside its two
 * expected texts, and one loop runs every row through both languages. The texts are compared
 * whole, so rewording a message means changing its row here too.
 */
#include "kelo/app/viewmodels/KeloErrorText.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/models/VaultEncodingError.h"
#include "kelo/core/services/VaultStoreError.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/language/VornLanguage.h"

namespace {

class KeloErrorTextTest : public VornTempHomeTest {};

// Error is deduced and taken by value, so the pointer holds the concrete type, such as
// VaultCryptoError. A base class as the parameter would slice the error down to that base.
template <typename Error>
std::exception_ptr thrown(Error error)
{
    return std::make_exception_ptr(std::move(error));
}

// What a password change, a recovery or a new recovery key can fail with, in the language the screen asks for,
// whatever the interface language is at that moment.
TEST_F(KeloErrorTextTest, TheRotationsErrorsSpeakTheAskedLanguage)
{
    // The test creates nothing at these paths; they only feed the messages. The keyslot text shows
    // just the name, work.vornvault, while the vault-not-found and file-access texts show the
    // whole path.
    const std::filesystem::path vault = "/vaults/work.vornvault";
    const std::filesystem::path kept = "/vaults/.work.vornrecovery.pending";
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::string en;
        std::string tr;
    };
    // The system's reason is not translated: "Is a directory" stands inside the Turkish sentence
    // as well. The last row builds its reason from system_category, because the wording for EISDIR
    // belongs to the platform.
    const std::vector<Case> cases = {
        {"keyslot missing", thrown(VaultStoreError::recoveryKeyslotNotFound(vault)),
         "No recovery keyslot (.vornrecovery) exists for work.vornvault.",
         "work.vornvault için kurtarma anahtar yuvası (.vornrecovery) bulunamadı."},
        {"vault missing", thrown(VaultStoreError::vaultNotFound(vault)), "Vault file not found at /vaults/work.vornvault.",
         "Kasa dosyası bulunamadı: /vaults/work.vornvault."},
        {"file refused", thrown(VaultStoreError::fileAccessFailed(kept, "Is a directory")),
         "The file /vaults/.work.vornrecovery.pending could not be used: Is a directory.",
         "/vaults/.work.vornrecovery.pending dosyası kullanılamadı: Is a directory."},
        {"wrong password", thrown(VaultCryptoError::authenticationFailed()),
         "Incorrect master password or vault integrity check failed.",
         "Ana parola yanlış veya kasa bütünlük doğrulaması başarısız."},
        {"empty new password", thrown(VaultCryptoError::emptyMasterPassword()), "Master password cannot be empty.",
         "Ana parola boş olamaz."},
        {"bad recovery key", thrown(VaultCryptoError::invalidRecoveryKey()),
         "Invalid VornKelo recovery key or checksum mismatch.", "Geçersiz kurtarma anahtarı veya sağlama toplamı hatası."},
        {"keyslot damaged", thrown(VaultCryptoError::corruptedPayload()), "Vault file is truncated or corrupted.",
         "Kasa dosyası bozuk veya eksik."},
        {"text not UTF-8", thrown(VaultEncodingError("items[0].title")),
         "A text of the item is not valid UTF-8 and cannot be saved (items[0].title).",
         "Kaydın bir metni geçerli UTF-8 değil ve kaydedilemiyor (items[0].title)."},
        // A file error that no edge translated still speaks the screen's language.
        {"untranslated file error", thrown(VornPrivateFile::FileError(kept, "rename", EISDIR)),
         "The file /vaults/.work.vornrecovery.pending could not be used: " + std::system_category().message(EISDIR) +
             ".",
         "/vaults/.work.vornrecovery.pending dosyası kullanılamadı: " + std::system_category().message(EISDIR) + "."},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ carries on after a mismatch, so this name is what ties a failure to its row.
        SCOPED_TRACE(c.name);
        // The current language is set to the opposite of the asked one: a describe that read the
        // current one would give Turkish here and fail against c.en.
        VornLanguages::setCurrent(VornLanguage::tr);
        EXPECT_EQ(KeloErrorText::describe(c.error, VornLanguage::en), c.en);
        VornLanguages::setCurrent(VornLanguage::en);
        EXPECT_EQ(KeloErrorText::describe(c.error, VornLanguage::tr), c.tr);
    }
}

} // namespace
