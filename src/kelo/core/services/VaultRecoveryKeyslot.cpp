/*
 * Places, writes, probes and reads a vault's recovery keyslot. Each public call first turns the
 * vault path into the keyslot path, with the store filling in the default vault where the caller
 * may leave the path out. Sealing and opening are left to RecoveryKeyCodec, and the store supplies
 * the rounds and randomness for sealing. Only a reference to that store is kept, so it must
 * outlive this object.
 */
#include "kelo/core/services/VaultRecoveryKeyslot.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <utility>

#include "kelo/core/crypto/RecoveryKeyCodec.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/services/VaultStoreError.h"
#include "kelo/core/services/VaultStoreFileErrors.h"
#include "vornkit/files/VornPrivateFile.h"

namespace {

using Path = std::filesystem::path;

[[nodiscard]] bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters of b as a has.
    // std::tolower is undefined for negative values, hence the casts.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

[[nodiscard]] bool fileExists(const Path& path)
{
    std::error_code error;
    // Follows links and reports errors as false instead of throwing, so a link that leads nowhere
    // counts as no keyslot.
    return std::filesystem::exists(path, error);
}

[[nodiscard]] std::vector<std::uint8_t> readKeyslotFile(const Path& path)
{
    // Through a link the user made, naming the missing file when it leads nowhere.
    std::optional<std::vector<std::uint8_t>> bytes = VaultStoreFileErrors::translated([&] {
        return VornPrivateFile::readRegularFile(VornPrivateFile::followLinks(path),
                                                VaultRecoveryKeyslot::maximumKeyslotFileSize);
    });
    if (!bytes.has_value()) {
        throw VaultCryptoError::corruptedPayload();
    }
    return std::move(*bytes);
}

} // namespace

VaultRecoveryKeyslot::VaultRecoveryKeyslot(const VaultStore& store) noexcept : m_store(store) {}

VaultRecoveryKeyslot::Path VaultRecoveryKeyslot::recoveryKeyslotURL(const Path& vault)
{
    Path keyslot = vault;
    const std::string extension = vault.extension().string(); // ".vornvault" or empty
    // The extension includes its dot, and the size test keeps substr(1) from throwing on an empty
    // one. "work.VORNVAULT" gives "work.vornrecovery", while "work.bak" gives
    // "work.bak.vornrecovery".
    if (extension.size() > 1 && equalsIgnoringCase(std::string_view(extension).substr(1), VaultStore::vaultExtension)) {
        keyslot.replace_extension(keyslotExtension);
    } else {
        keyslot += ".";
        keyslot += keyslotExtension;
    }
    return keyslot;
}

VaultRecoveryKeyslot::Path VaultRecoveryKeyslot::recoveryKeyslotURL(const std::optional<Path>& vault) const
{
    return recoveryKeyslotURL(m_store.resolve(vault));
}

bool VaultRecoveryKeyslot::hasRecoveryKeyslot(const std::optional<Path>& vault) const
{
    return fileExists(recoveryKeyslotURL(vault));
}

VaultRecoveryKeyslot::Path VaultRecoveryKeyslot::saveRecoveryKeyslot(std::string_view masterPassword,
                                                                     std::string_view recoveryKey,
                                                                     const std::optional<Path>& vault) const
{
    const Path keyslot = recoveryKeyslotURL(vault);
    // Wrapped before any file is touched: if this throws, the old keyslot stays as it was.
    const std::vector<std::uint8_t> bytes =
        RecoveryKeyCodec::wrapMasterPassword(masterPassword, recoveryKey, m_store.kdfRounds(), m_store.randomSource());
    VaultStoreFileErrors::translated([&] {
        // A linked keyslot is rewritten where it lies and the link stays. The store lowers the
        // owner to user when the folder is outside the program's own directory.
        VaultStore::atomicWritePrivate(bytes, VornPrivateFile::followLinks(keyslot), VornPrivateFile::FolderOwner::program);
    });
    return keyslot;
}

std::optional<std::vector<std::uint8_t>> VaultRecoveryKeyslot::keyslotInPlace(const Path& vault) const
{
    const Path keyslot = recoveryKeyslotURL(vault);
    std::error_code error;
    // The link itself is looked at, not its target: a dangling link counts as present, so the read
    // below fails instead of reporting that there is no keyslot.
    if (!std::filesystem::exists(std::filesystem::symlink_status(keyslot, error))) {
        return std::nullopt;
    }
    return readKeyslotFile(keyslot);
}

VornSecureBuffer VaultRecoveryKeyslot::unwrapMasterPasswordFromRecoveryKeyslot(std::string_view recoveryKey,
                                                                               const std::optional<Path>& vault) const
{
    const Path path = m_store.resolve(vault);
    const Path keyslot = recoveryKeyslotURL(path);
    if (!fileExists(keyslot)) {
        throw VaultStoreError::recoveryKeyslotNotFound(path);
    }
    try {
        return RecoveryKeyCodec::unwrapMasterPassword(readKeyslotFile(keyslot), recoveryKey);
    } catch (const VaultCryptoError& error) {
        // The envelope's authenticationFailed would speak of the master password.
        if (error.errorCase() == VaultCryptoError::Case::authenticationFailed) {
            throw VaultCryptoError::invalidRecoveryKey();
        }
        // Other envelope errors, such as corruptedPayload from the read, pass through unchanged.
        throw;
    }
}
