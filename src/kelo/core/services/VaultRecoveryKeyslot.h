#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kelo/core/crypto/VaultSessionKey.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/security/VornSecureBuffer.h"

// The recovery keyslot beside a vault file ("work.vornvault" -> "work.vornrecovery"): the master password sealed
// in a vault envelope under a key derived from the recovery key. The keyslot file stays that one envelope.
//
// A password change keeps a hidden companion, ".<keyslot name>.previous", from before it replaces vault and
// keyslot until the user has confirmed the new recovery key. It holds the keyslot that opened the vault before
// the change, a bridge for each change since (the next password sealed under a key of the one before), and the
// new recovery key sealed under the new vault key. So the recovery key the user held before the change keeps
// opening the vault, through the bridges, whether the change was interrupted or completed; and an unconfirmed new
// key can be shown again at the next unlock, even after a crash. Confirming the new key removes the companion.
class VaultRecoveryKeyslot {
public:
    using Path = std::filesystem::path;

    static constexpr std::string_view keyslotExtension = "vornrecovery";
    static constexpr std::string_view previousSuffix = ".previous";
    // A keyslot holds one password in a 53-byte header plus tag: anything near this size is not a keyslot.
    static constexpr std::uint64_t maximumKeyslotFileSize = 64 * 1024;

    // One keyslot as read, with where it came from and, for the kept companion, its bridges to later passwords.
    struct Slot {
        Path path;
        std::vector<std::uint8_t> bytes;
        std::vector<std::vector<std::uint8_t>> bridges;
    };

    // The kept companion as stored. Without bridges or pending key: "VKKP", the 32-byte salt of the vault key
    // whose password the keyslot holds, then the keyslot (the layout earlier versions wrote and read). With them:
    // "VKK2", the salt, then the keyslot, each bridge and the pending key, each as a 4-byte big-endian length and
    // the bytes, the bridges preceded by their 1-byte count and the pending key by a 1-byte presence flag. A file
    // with neither prefix is a bare keyslot that names no vault.
    static constexpr std::string_view keptMagic = "VKKP";
    static constexpr std::string_view keptChainMagic = "VKK2";
    static constexpr std::size_t maximumBridges = 8;
    struct KeptKeyslot {
        std::optional<VaultSessionKey::Salt> vaultSalt;
        // Empty when the vault had no keyslot before the change.
        std::vector<std::uint8_t> keyslot;
        // Each one the next password, sealed under a key of the password the keyslot or the bridge before yields.
        std::vector<std::vector<std::uint8_t>> bridges;
        // The new recovery key's text sealed under the key of the vault the change wrote.
        std::optional<std::vector<std::uint8_t>> pendingRecoveryKey;
    };
    // `kept.vaultSalt` must be set.
    [[nodiscard]] static std::vector<std::uint8_t> encodeKeptKeyslot(const KeptKeyslot& kept);
    // Never fails: bytes without a prefix, or a damaged "VKK2" layout, are taken as a bare keyslot.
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

    // The keyslot (with its bridges) that leads to the vault, whose key has `vaultSalt`, before it is replaced:
    // the kept companion when it records that salt (a change was interrupted before the vault was replaced, so
    // the keyslot in place may already be the new one), else the keyslot in place. Nothing when there is none.
    [[nodiscard]] std::optional<Slot> keyslotOpeningVault(const Path& vault,
                                                          const VaultSessionKey::Salt& vaultSalt) const;

    // The bytes of the file in the keyslot's place; nothing when there is none. Something there that is not a
    // readable keyslot file (a folder) fails.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> keyslotInPlace(const Path& vault) const;

    // Every password the recovery key reaches through this slot: the keyslot's own, then each bridge's that one
    // of those opens. Errors of the keyslot itself pass through (see unwrapMasterPasswordFromRecoveryKeyslot).
    [[nodiscard]] static std::vector<VornSecureBuffer> passwordsThrough(const Slot& slot, std::string_view recoveryKey);

    // The new recovery key of a change not yet confirmed, when the companion holds one sealed under this vault
    // key; nothing otherwise, also when anything cannot be read.
    [[nodiscard]] std::optional<VornSecureBuffer> pendingRecoveryKey(const Path& vault,
                                                                     const VaultSessionKey& vaultKey) const noexcept;
    // The user has saved `recoveryKey`: when it is the pending one, the companion (and with it the way the
    // previous recovery key reached the vault) is removed. Returns whether it was.
    bool confirmRecoveryKey(const Path& vault, const VaultSessionKey& vaultKey,
                            std::string_view recoveryKey) const noexcept;

    // Rethrows the error of a keyslot that refused a recovery key, a wrong key as invalidRecoveryKey (the
    // envelope's authenticationFailed would speak of the master password).
    [[noreturn]] static void rethrowKeyslotError(std::exception_ptr error);

    // Removes the kept companion once it is no longer needed; failures are ignored.
    static void dropPreviousKeyslot(const Path& vault) noexcept;

private:
    const VaultStore& m_store;
};
