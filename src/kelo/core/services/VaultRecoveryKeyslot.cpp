#include "kelo/core/services/VaultRecoveryKeyslot.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <exception>
#include <span>
#include <stdexcept>
#include <system_error>
#include <tuple>
#include <utility>

#include "kelo/core/crypto/RecoveryKeyCodec.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/services/VaultStoreError.h"
#include "vornkit/files/VornPrivateFile.h"

namespace {

using Path = std::filesystem::path;

[[nodiscard]] bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

[[nodiscard]] bool fileExists(const Path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

[[nodiscard]] std::vector<std::uint8_t> readKeyslotFile(const Path& path)
{
    std::optional<std::vector<std::uint8_t>> bytes =
        VornPrivateFile::readRegularFile(path, VaultRecoveryKeyslot::maximumKeyslotFileSize);
    if (!bytes.has_value()) {
        throw VaultCryptoError::corruptedPayload();
    }
    return std::move(*bytes);
}

} // namespace

std::vector<std::uint8_t> VaultRecoveryKeyslot::encodeKeptKeyslot(std::span<const std::uint8_t> keyslot,
                                                                  const VaultSessionKey::Salt& vaultSalt)
{
    // Sized once and filled by copy: g++ 12 at -O3 misreads growing inserts as overflowing (a false
    // -Wstringop-overflow).
    std::vector<std::uint8_t> bytes(keptMagic.size() + vaultSalt.size() + keyslot.size());
    auto out = std::transform(keptMagic.begin(), keptMagic.end(), bytes.begin(),
                              [](char c) { return static_cast<std::uint8_t>(c); });
    out = std::copy(vaultSalt.begin(), vaultSalt.end(), out);
    std::copy(keyslot.begin(), keyslot.end(), out);
    return bytes;
}

VaultRecoveryKeyslot::KeptKeyslot VaultRecoveryKeyslot::decodeKeptKeyslot(std::span<const std::uint8_t> bytes)
{
    constexpr std::size_t prefixSize = keptMagic.size() + std::tuple_size_v<VaultSessionKey::Salt>;
    const bool prefixed = bytes.size() >= prefixSize && std::equal(keptMagic.begin(), keptMagic.end(), bytes.begin(),
                                                                   [](char a, std::uint8_t b) {
                                                                       return static_cast<std::uint8_t>(a) == b;
                                                                   });
    if (!prefixed) {
        return {std::nullopt, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
    }
    VaultSessionKey::Salt salt{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(keptMagic.size()), salt.size(), salt.begin());
    return {salt, std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(prefixSize), bytes.end())};
}

VaultRecoveryKeyslot::VaultRecoveryKeyslot(const VaultStore& store) noexcept : m_store(store) {}

VaultRecoveryKeyslot::Path VaultRecoveryKeyslot::recoveryKeyslotURL(const Path& vault)
{
    Path keyslot = vault;
    const std::string extension = vault.extension().string(); // ".vornvault" or empty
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

VaultRecoveryKeyslot::Path VaultRecoveryKeyslot::previousKeyslotURL(const Path& vault)
{
    const Path keyslot = recoveryKeyslotURL(vault);
    return keyslot.parent_path() / ("." + keyslot.filename().string() + std::string(previousSuffix));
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
    const std::vector<std::uint8_t> bytes =
        RecoveryKeyCodec::wrapMasterPassword(masterPassword, recoveryKey, m_store.kdfRounds(), m_store.randomSource());
    VaultStore::atomicWritePrivate(bytes, keyslot, VornPrivateFile::FolderOwner::program);
    return keyslot;
}

std::vector<VaultRecoveryKeyslot::Slot> VaultRecoveryKeyslot::readSlots(const Path& vault) const
{
    const Path keyslot = recoveryKeyslotURL(vault);
    if (!fileExists(keyslot)) {
        throw VaultStoreError::recoveryKeyslotNotFound(vault);
    }
    std::vector<Slot> slots;
    slots.push_back({keyslot, readKeyslotFile(keyslot)});
    const Path previous = previousKeyslotURL(vault);
    if (fileExists(previous)) {
        try {
            slots.push_back({previous, decodeKeptKeyslot(readKeyslotFile(previous)).keyslot});
        } catch (const std::exception&) {
            // Only a fallback: an unreadable leftover must not stop the current keyslot from working.
        }
    }
    return slots;
}

std::optional<std::vector<std::uint8_t>> VaultRecoveryKeyslot::keyslotOpeningVault(
    const Path& vault, const VaultSessionKey::Salt& vaultSalt) const
{
    const Path keyslot = recoveryKeyslotURL(vault);
    if (!fileExists(keyslot)) {
        return std::nullopt;
    }
    const Path previous = previousKeyslotURL(vault);
    if (fileExists(previous)) {
        try {
            KeptKeyslot kept = decodeKeptKeyslot(readKeyslotFile(previous));
            if (kept.vaultSalt == vaultSalt) {
                return std::move(kept.keyslot);
            }
        } catch (const std::exception&) {
            // An unreadable kept copy cannot be the one to keep; the keyslot in place is.
        }
    }
    return readKeyslotFile(keyslot);
}

VornSecureBuffer VaultRecoveryKeyslot::unwrapMasterPasswordFromRecoveryKeyslot(std::string_view recoveryKey,
                                                                               const std::optional<Path>& vault) const
{
    const std::vector<Slot> slots = readSlots(m_store.resolve(vault));
    std::exception_ptr firstError;
    for (const Slot& slot : slots) {
        try {
            return RecoveryKeyCodec::unwrapMasterPassword(slot.bytes, recoveryKey);
        } catch (const VaultCryptoError& error) {
            if (error.errorCase() == VaultCryptoError::Case::invalidRecoveryKey) {
                throw; // malformed: no keyslot can take it
            }
            if (!firstError) {
                firstError = std::current_exception();
            }
        }
    }
    rethrowKeyslotError(firstError);
}

void VaultRecoveryKeyslot::rethrowKeyslotError(std::exception_ptr error)
{
    if (!error) {
        throw std::logic_error("rethrowKeyslotError without an error");
    }
    try {
        std::rethrow_exception(error);
    } catch (const VaultCryptoError& cryptoError) {
        if (cryptoError.errorCase() == VaultCryptoError::Case::authenticationFailed) {
            throw VaultCryptoError::invalidRecoveryKey();
        }
        throw;
    }
}

void VaultRecoveryKeyslot::dropPreviousKeyslot(const Path& vault) noexcept
{
    // Best effort: a leftover is only a fallback whose password no longer opens the vault.
    try {
        static_cast<void>(::unlink(previousKeyslotURL(vault).c_str()));
    } catch (...) {
    }
}
