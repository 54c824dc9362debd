/*
 * Checks the user-visible texts of VaultStoreError in English and Turkish. A table pairs errors,
 * built through their factory functions, with the exact wording expected. One loop then compares
 * each row twice: through the vornErrorTexts helper, and by asking the error for its description
 * in each language. A changed wording therefore has to be changed in the table too.
 */
#include "kelo/core/services/VaultStoreError.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VornErrorTexts.h"
#include "VornTestEnvironment.h"

namespace {

// Adds nothing to its base; it gives the suite its own name.
class VaultStoreErrorTest : public VornTempHomeTest {};

} // namespace

TEST_F(VaultStoreErrorTest, EveryCaseHasItsTextsInBothLanguages)
{
    // Used only as text; the test creates no such file. With both a folder and a name in it, the
    // rows show which messages print the whole path (vaultNotFound) and which just main.vornvault
    // (permissionHardeningFailed).
    const std::filesystem::path vault = "/tmp/vaults/main.vornvault";
    struct Case {
        // Only names the row in a failure message and is not compared, so it need not be the name
        // of a case.
        const char* label;
        VaultStoreError error;
        // Filled by position: the rows give the English text twice, then the Turkish one.
        VornErrorTexts expected;
    };
    // Details are inserted untranslated, so "no reader" stands in the Turkish text too. The
    // placeholder row guards against filling in one argument and then searching the result for the
    // next, which could turn the reason "{path}" into "/tmp/{detail}". An empty detail leaves the
    // text ending in a colon and a space.
    const std::vector<Case> cases = {
        {"vaultNotFound", VaultStoreError::vaultNotFound(vault),
         {"Vault file not found at /tmp/vaults/main.vornvault.", "Vault file not found at /tmp/vaults/main.vornvault.",
          "Kasa dosyası bulunamadı: /tmp/vaults/main.vornvault."}},
        {"recoveryKeyslotNotFound", VaultStoreError::recoveryKeyslotNotFound(vault),
         {"No recovery keyslot (.vornrecovery) exists for main.vornvault.",
          "No recovery keyslot (.vornrecovery) exists for main.vornvault.",
          "main.vornvault için kurtarma anahtar yuvası (.vornrecovery) bulunamadı."}},
        {"biometricUnavailable", VaultStoreError::biometricUnavailable("no reader"),
         {"Touch ID is unavailable: no reader", "Touch ID is unavailable: no reader",
          "Touch ID kullanılamıyor: no reader"}},
        {"biometricFailed", VaultStoreError::biometricFailed("cancelled"),
         {"Touch ID authentication failed: cancelled", "Touch ID authentication failed: cancelled",
          "Touch ID doğrulaması başarısız: cancelled"}},
        {"permissionHardeningFailed", VaultStoreError::permissionHardeningFailed(vault),
         {"Failed to enforce 0600 permissions on main.vornvault.", "Failed to enforce 0600 permissions on main.vornvault.",
          "main.vornvault için 0600 dosya izni uygulanamadı."}},
        {"biometricNotEnrolledForVault", VaultStoreError::biometricNotEnrolledForVault(),
         {"Enable Touch ID in Settings while unlocked to enroll this vault.",
          "Enable Touch ID in Settings while unlocked to enroll this vault.",
          "Bu kasa için Touch ID'yi etkinleştirmek üzere kilit açıkken Ayarlar'dan açın."}},
        {"keychainReadFailed", VaultStoreError::keychainReadFailed("locked"),
         {"The keyring could not be read: locked", "The keyring could not be read: locked",
          "Anahtarlık okunamadı: locked"}},
        {"fileAccessFailed", VaultStoreError::fileAccessFailed(vault, "Permission denied"),
         {"The file /tmp/vaults/main.vornvault could not be used: Permission denied.",
          "The file /tmp/vaults/main.vornvault could not be used: Permission denied.",
          "/tmp/vaults/main.vornvault dosyası kullanılamadı: Permission denied."}},
        {"folderBusy", VaultStoreError::folderBusy("/tmp/vaults"),
         {"Another VornKelo process is still writing in “/tmp/vaults”. Nothing was changed; try again when it has "
          "finished.",
          "Another VornKelo process is still writing in “/tmp/vaults”. Nothing was changed; try again when it has "
          "finished.",
          "“/tmp/vaults” klasöründe başka bir VornKelo işlemi hâlâ yazıyor. Hiçbir şey değiştirilmedi; o işlem bitince "
          "yeniden deneyin."}},
        // A reason or path that looks like a placeholder is shown as it is.
        {"reason naming the path", VaultStoreError::fileAccessFailed("/tmp/{detail}", "{path}"),
         {"The file /tmp/{detail} could not be used: {path}.", "The file /tmp/{detail} could not be used: {path}.",
          "/tmp/{detail} dosyası kullanılamadı: {path}."}},
        {"empty detail", VaultStoreError::biometricFailed(""),
         {"Touch ID authentication failed: ", "Touch ID authentication failed: ", "Touch ID doğrulaması başarısız: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
        EXPECT_EQ(vornErrorTexts(c.error), c.expected);
        // Asks for the language outright, so these two checks do not depend on how the helper
        // gathers its texts.
        EXPECT_EQ(c.error.description(VornLanguage::en), c.expected.en);
        EXPECT_EQ(c.error.description(VornLanguage::tr), c.expected.tr);
    }
}
