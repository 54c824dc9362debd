#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "kelo/core/services/VaultStore.h"
#include "vornkit/core/VornSecureBuffer.h"

// The recovery keyslot beside a vault file ("work.vornvault" -> "work.vornrecovery"): the master password sealed
// in a vault envelope under a key derived from the recovery key. The keyslot file is that one envelope and
// nothing else; a new key not yet confirmed by the user waits in VaultPendingRecoveryKey.
class VaultRecoveryKeyslot {
public:
    using Path = std::filesystem::path;

    static constexpr std::string_view keyslotExtension = "vornrecovery";
    // A keyslot holds one password in a 53-byte header plus tag: anything near this size is not a keyslot.
    static constexpr std::uint64_t maximumKeyslotFileSize = 64 * 1024;

    explicit VaultRecoveryKeyslot(const VaultStore& store) noexcept;

    // The vault's extension "vornvault" (any case) becomes "vornrecovery"; any other name gets ".vornrecovery"
    // appended.
    [[nodiscard]] static Path recoveryKeyslotURL(const Path& vault);
    [[nodiscard]] Path recoveryKeyslotURL(const std::optional<Path>& vault = std::nullopt) const;

    // Whether a file exists at the keyslot's path; never fails.
    [[nodiscard]] bool hasRecoveryKeyslot(const std::optional<Path>& vault = std::nullopt) const;

    // Wraps the password under the recovery key with the store's rounds and writes the keyslot privately and
    // atomically, replacing any keyslot there. Does not check the password against the vault.
    Path saveRecoveryKeyslot(std::string_view masterPassword, std::string_view recoveryKey,
                             const std::optional<Path>& vault = std::nullopt) const;

    // The password held in the keyslot. recoveryKeyslotNotFound (naming the vault) when there is none; a
    // malformed key or a key that did not make the keyslot: invalidRecoveryKey; a damaged keyslot: the envelope's
    // error.
    [[nodiscard]] VornSecureBuffer unwrapMasterPasswordFromRecoveryKeyslot(
        std::string_view recoveryKey, const std::optional<Path>& vault = std::nullopt) const;

    // The bytes of the file in the keyslot's place; nothing when there is none. Something there that is not a
    // readable keyslot file (a folder) fails.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> keyslotInPlace(const Path& vault) const;

private:
    const VaultStore& m_store;
};
