#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "kelo/core/crypto/VaultSessionKey.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/security/VornSecureBuffer.h"

// The recovery keyslot beside a vault file ("work.vornvault" -> "work.vornrecovery"): the master password sealed
// in a vault envelope under a key derived from the recovery key. While a password change swaps vault and keyslot,
// the keyslot that matched the old vault is kept as a hidden ".<keyslot name>.previous" beside it, so a crash
// between the two replacements never strands the recovery key the user holds. The kept copy records the salt of
// the vault key it belongs to, so a later change can tell whether it or the keyslot in place opens the vault.
class VaultRecoveryKeyslot {
public:
    using Path = std::filesystem::path;

    static constexpr std::string_view keyslotExtension = "vornrecovery";
    static constexpr std::string_view previousSuffix = ".previous";
    // A keyslot holds one password in a 53-byte header plus tag: anything near this size is not a keyslot.
    static constexpr std::uint64_t maximumKeyslotFileSize = 64 * 1024;

    // One keyslot file as read, with where it came from.
    struct Slot {
        Path path;
        std::vector<std::uint8_t> bytes;
    };

    // A kept keyslot as stored: "VKKP", the 32-byte salt of the vault key whose password the keyslot holds, then
    // the keyslot itself. A kept file without that prefix (an older copy) is a bare keyslot that names no vault.
    static constexpr std::string_view keptMagic = "VKKP";
    struct KeptKeyslot {
        std::optional<VaultSessionKey::Salt> vaultSalt;
        std::vector<std::uint8_t> keyslot;
    };
    [[nodiscard]] static std::vector<std::uint8_t> encodeKeptKeyslot(std::span<const std::uint8_t> keyslot,
                                                                     const VaultSessionKey::Salt& vaultSalt);
    // Never fails: bytes without the prefix are taken as a bare keyslot.
    [[nodiscard]] static KeptKeyslot decodeKeptKeyslot(std::span<const std::uint8_t> bytes);

    explicit VaultRecoveryKeyslot(const VaultStore& store) noexcept;

    // The vault's extension "vornvault" (any case) becomes "vornrecovery"; any other name gets ".vornrecovery"
    // appended.
    [[nodiscard]] static Path recoveryKeyslotURL(const Path& vault);
    [[nodiscard]] Path recoveryKeyslotURL(const std::optional<Path>& vault = std::nullopt) const;
    // ".<keyslot name>.previous" in the same folder.
    [[nodiscard]] static Path previousKeyslotURL(const Path& vault);

    // Whether a file exists at the keyslot's path; never fails.
    [[nodiscard]] bool hasRecoveryKeyslot(const std::optional<Path>& vault = std::nullopt) const;

    // Wraps the password under the recovery key with the store's rounds and writes the keyslot privately and
    // atomically, replacing any keyslot there. Does not check the password against the vault.
    Path saveRecoveryKeyslot(std::string_view masterPassword, std::string_view recoveryKey,
                             const std::optional<Path>& vault = std::nullopt) const;

    // The password held in the keyslot. recoveryKeyslotNotFound (naming the vault) when there is none; a
    // malformed key or a key that did not make the keyslot: invalidRecoveryKey; a damaged keyslot: the envelope's
    // error. A keyslot kept from an interrupted password change is tried when the current one refuses the key.
    [[nodiscard]] VornSecureBuffer unwrapMasterPasswordFromRecoveryKeyslot(
        std::string_view recoveryKey, const std::optional<Path>& vault = std::nullopt) const;

    // The keyslot, then the kept previous one when present; recoveryKeyslotNotFound when the keyslot is missing.
    [[nodiscard]] std::vector<Slot> readSlots(const Path& vault) const;

    // The keyslot to keep aside before the vault, whose key has `vaultSalt`, is replaced: the kept copy when it
    // records that salt (a change was interrupted before the vault was replaced, so the keyslot in place may
    // already be the new one), else the keyslot in place. Nothing when the vault has no keyslot.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> keyslotOpeningVault(
        const Path& vault, const VaultSessionKey::Salt& vaultSalt) const;

    // Rethrows the error of a keyslot that refused a recovery key, a wrong key as invalidRecoveryKey (the
    // envelope's authenticationFailed would speak of the master password).
    [[noreturn]] static void rethrowKeyslotError(std::exception_ptr error);

    // Removes a kept previous keyslot once the current one is known to match the vault; failures are ignored.
    static void dropPreviousKeyslot(const Path& vault) noexcept;

private:
    const VaultStore& m_store;
};
