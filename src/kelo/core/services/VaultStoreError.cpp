#include "kelo/core/services/VaultStoreError.h"

#include <utility>

#include "vornkit/localization/VornText.h"

namespace {

struct Texts {
    std::string en;
    std::string tr;
};

[[nodiscard]] Texts textsFor(VaultStoreError::Case errorCase, const std::filesystem::path& path,
                             const std::string& detail)
{
    using Case = VaultStoreError::Case;
    const std::string fullPath = path.string();
    const std::string fileName = path.filename().string();
    switch (errorCase) {
    case Case::vaultNotFound:
        return {"Vault file not found at " + fullPath + ".", "Kasa dosyası bulunamadı: " + fullPath + "."};
    case Case::recoveryKeyslotNotFound:
        return {"No recovery keyslot (.vornrecovery) exists for " + fileName + ".",
                fileName + " için kurtarma anahtar yuvası (.vornrecovery) bulunamadı."};
    case Case::biometricUnavailable:
        return {"Touch ID is unavailable: " + detail, "Touch ID kullanılamıyor: " + detail};
    case Case::biometricFailed:
        return {"Touch ID authentication failed: " + detail, "Touch ID doğrulaması başarısız: " + detail};
    case Case::permissionHardeningFailed:
        return {"Failed to enforce 0600 permissions on " + fileName + ".",
                fileName + " için 0600 dosya izni uygulanamadı."};
    case Case::biometricNotEnrolledForVault:
        return {"Enable Touch ID in Settings while unlocked to enroll this vault.",
                "Bu kasa için Touch ID'yi etkinleştirmek üzere kilit açıkken Ayarlar'dan açın."};
    case Case::keychainReadFailed:
        return {"The keyring could not be read: " + detail, "Anahtarlık okunamadı: " + detail};
    case Case::fileAccessFailed:
        return {"The file " + fullPath + " could not be used: " + detail + ".",
                fullPath + " dosyası kullanılamadı: " + detail + "."};
    }
    return {"Vault store error.", "Kasa deposu hatası."}; // unreachable
}

} // namespace

VaultStoreError::VaultStoreError(Case errorCase, std::filesystem::path path, std::string detail)
    : VornError(textsFor(errorCase, path, detail).en),
      m_case(errorCase),
      m_path(std::move(path)),
      m_detail(std::move(detail))
{
}

std::string VaultStoreError::description() const
{
    const Texts texts = textsFor(m_case, m_path, m_detail);
    return vornText(texts.en, texts.tr);
}

std::string VaultStoreError::description(VornLanguage language) const
{
    const Texts texts = textsFor(m_case, m_path, m_detail);
    return vornText(texts.en, texts.tr, language);
}
