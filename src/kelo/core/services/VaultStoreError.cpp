/*
 * Turns a vault store failure into text: a constant table gives each case an English and a Turkish
 * template, and one helper picks the row and fills in path, file name and detail. The constructor
 * runs that helper without a language to give the base class its log line, then keeps the case,
 * path and detail. Both description overloads run it again on those kept values, so the user's
 * text follows the language at the time of the call, not the one when the error was made.
 */
#include "kelo/core/services/VaultStoreError.h"

#include <array>
#include <optional>
#include <utility>

#include "vornkit/core/VornErrorTable.h"

namespace {

using StoreErrorCase = VaultStoreError::Case;
using StoreErrorRow = VornErrorCaseRow<StoreErrorCase>;

// {path} is the file's full path, {name} its last component, {detail} the system's or keyring's reason. The log
// line is the English text.
constexpr std::array<StoreErrorRow, 11> vaultStoreErrorRows {{
    {StoreErrorCase::vaultNotFound, "vaultNotFound", "", "Vault file not found at {path}.",
     "Kasa dosyası bulunamadı: {path}."},
    {StoreErrorCase::recoveryKeyslotNotFound, "recoveryKeyslotNotFound", "",
     "No recovery keyslot (.vornrecovery) exists for {name}.",
     "{name} için kurtarma anahtar yuvası (.vornrecovery) bulunamadı."},
    {StoreErrorCase::biometricUnavailable, "biometricUnavailable", "", "Touch ID is unavailable: {detail}",
     "Touch ID kullanılamıyor: {detail}"},
    {StoreErrorCase::biometricFailed, "biometricFailed", "", "Touch ID authentication failed: {detail}",
     "Touch ID doğrulaması başarısız: {detail}"},
    {StoreErrorCase::permissionHardeningFailed, "permissionHardeningFailed", "",
     "Failed to enforce 0600 permissions on {name}.",
     "{name} için 0600 dosya izni uygulanamadı."},
    {StoreErrorCase::biometricNotEnrolledForVault, "biometricNotEnrolledForVault", "",
     "Enable Touch ID in Settings while unlocked to enroll this vault.",
     "Bu kasa için Touch ID'yi etkinleştirmek üzere kilit açıkken Ayarlar'dan açın."},
    {StoreErrorCase::keychainReadFailed, "keychainReadFailed", "", "The keyring could not be read: {detail}",
     "Anahtarlık okunamadı: {detail}"},
    {StoreErrorCase::fileAccessFailed, "fileAccessFailed", "", "The file {path} could not be used: {detail}.",
     "{path} dosyası kullanılamadı: {detail}."},
    {StoreErrorCase::vaultChangedOnDisk, "vaultChangedOnDisk", "",
     "{name} was changed by another program since it was opened",
     "{name}, açıldıktan sonra başka bir program tarafından değiştirildi"},
    {StoreErrorCase::vaultPathLinkLoop, "vaultPathLinkLoop", "", "Vault path is a loop of symbolic links: {path}",
     "Kasa yolu bir sembolik bağlantı döngüsü: {path}"},
    {StoreErrorCase::folderBusy, "folderBusy", "",
     "Another VornKelo process is still writing in “{path}”. Nothing was changed; try again when it has finished.",
     "“{path}” klasöründe başka bir VornKelo işlemi hâlâ yazıyor. Hiçbir şey değiştirilmedi; o işlem bitince yeniden "
     "deneyin."},
}};
// Evaluated while compiling, so a table that fails the check stops the build. The array's size is
// written out, so a new case needs the count raised along with its row.
static_assert(vornErrorTableIsWhole(vaultStoreErrorRows));

// The log line (no language) or the user's text in `language`, with the case's values filled in.
[[nodiscard]] std::string vaultStoreErrorText(StoreErrorCase errorCase, const std::filesystem::path& path,
                                              const std::string& detail, std::optional<VornLanguage> language)
{
    const StoreErrorRow& row = vornErrorRow<StoreErrorCase>(vaultStoreErrorRows, errorCase);
    const std::string fullPath = path.string();
    // For /data/home.vault, {path} is the whole text and {name} is home.vault. The biometric and
    // keyring cases come with an empty path, which makes both empty; their templates use neither.
    const std::string fileName = path.filename().string();
    const std::array<VornTextField, 3> fields {{{"path", fullPath}, {"name", fileName}, {"detail", detail}}};
    // No language means the log line, so the constructor's nullopt never depends on the user's
    // setting.
    return language ? vornErrorText(row, *language, fields) : vornErrorLogLine(row, fields);
}

} // namespace

// The base class is initialised before the members, so the text is built while path and detail
// still hold their values. The moves come after it.
VaultStoreError::VaultStoreError(Case errorCase, std::filesystem::path path, std::string detail)
    : VornError(vaultStoreErrorText(errorCase, path, detail, std::nullopt)),
      m_case(errorCase),
      m_path(std::move(path)),
      m_detail(std::move(detail))
{
}

std::string VaultStoreError::description() const
{
    // The language is looked up at each call, so one error object can read differently after the
    // user switches.
    return description(VornLanguages::current());
}

std::string VaultStoreError::description(VornLanguage language) const
{
    return vaultStoreErrorText(m_case, m_path, m_detail, language);
}
