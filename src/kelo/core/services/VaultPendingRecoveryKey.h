#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kelo/core/crypto/VaultSessionKey.h"
#include "vornkit/core/VornRandomSource.h"
#include "vornkit/core/VornSecureBuffer.h"
#include "vornkit/files/VornPrivateFile.h"

class VaultStore;

// A recovery key the user has not yet confirmed, kept in the hidden file ".<keyslot name>.pending" beside the
// keyslot until "I Saved It". Each entry holds the key sealed under the key of the vault it belongs to, so only
// the password that opens that vault reads it: nothing in the file answers to an earlier password or recovery
// key. Before a key is shown or confirmed it must open the keyslot in place and yield the vault's password; an
// entry that does not is dropped, never shown.
class VaultPendingRecoveryKey {
public:
    using Path = std::filesystem::path;
    using Digest = std::array<std::uint8_t, 32>;

    static constexpr std::string_view pendingSuffix = ".pending";
    // The companion of earlier versions: it sealed later passwords under earlier ones and is removed on sight.
    static constexpr std::string_view legacySuffix = ".previous";
    static constexpr std::string_view magic = "VKP1";
    static constexpr std::size_t maximumEntries = 4;
    static constexpr std::uint64_t maximumFileSize = 64 * 1024;

    struct Entry {
        // The salt of the vault key the entry is sealed under.
        VaultSessionKey::Salt vaultSalt{};
        // SHA-256 of the keyslot file the change replaces; none when the vault had no keyslot. A keyslot still
        // holding these bytes at the next unlock was never replaced, and is completed then.
        std::optional<Digest> replacedKeyslot;
        // The recovery key's canonical text sealed under the vault key.
        std::vector<std::uint8_t> sealedKey;
        bool operator==(const Entry&) const = default;
    };

    // "VKP1", a 1-byte entry count (1 to maximumEntries), then per entry: the 32-byte salt, a 1-byte flag and,
    // when it is 1, the 32-byte digest, and the sealed key as a 4-byte big-endian length and the bytes. Newest
    // entry first.
    [[nodiscard]] static std::vector<std::uint8_t> encode(const std::vector<Entry>& entries);
    // Nothing for anything else than that layout, exactly.
    [[nodiscard]] static std::optional<std::vector<Entry>> decode(std::span<const std::uint8_t> bytes);

    [[nodiscard]] static Path pendingURL(const Path& vault);
    [[nodiscard]] static Path legacyURL(const Path& vault);
    [[nodiscard]] static Digest digest(std::span<const std::uint8_t> bytes);
    // The bytes of the pending file or the keyslot: a regular file of at most maximumFileSize, a link followed
    // only when `links` says so (the keyslot the user may keep elsewhere, never the pending file). None when it is
    // missing or cannot be read.
    [[nodiscard]] static std::optional<std::vector<std::uint8_t>> readQuietly(
        const Path& file, VornPrivateFile::Links links = VornPrivateFile::Links::refuse) noexcept;
    // Removes what writers of this vault's own files (vault, keyslot, pending file) left staged when they were
    // killed before their rename: a keyslot's holds the password under the key being issued, a vault's the
    // vault under the attempted password. Only those names, in whichever folder the vault lives; a link is never
    // followed. Called at every unlock and before every change issues or confirms a key.
    static void removeLeftovers(const Path& vault) noexcept;
    // The entry for `recoveryKey`, sealed under `vaultKey`.
    [[nodiscard]] static Entry makeEntry(std::string_view recoveryKey, const VaultSessionKey& vaultKey,
                                         std::optional<Digest> replacedKeyslot, VornRandomSource& random);

    // A key that was checked against the keyslot in place, with that keyslot's digest (to see at confirmation
    // that it is still the same file).
    struct CheckedKey {
        VornSecureBuffer key;
        Digest keyslot{};
    };
    struct Lookup {
        std::optional<CheckedKey> pending;
        // Entries were dropped because they were stale, foreign, damaged or no longer open the keyslot.
        bool droppedStale = false;
        // The keyslot had not been replaced yet (an interrupted change) and was written now.
        bool completedKeyslot = false;
        // Something that is not a readable pending file (too large, a FIFO, a folder, a link) was removed.
        bool removedUnreadable = false;
        // The file could not be brought up to date now (a full disk: a keyslot not completed, stale entries not
        // dropped) and stays as it was, looked at again at the next unlock.
        bool keptForNextUnlock = false;
        // The vault on disk is no longer sealed under the key given (changed since it was opened): nothing was
        // shown, written or dropped. The vault must be opened again.
        bool staleSession = false;
    };
    // Called before the keyslot is completed at unlock (for tests).
    using CompletionHook = std::function<void()>;

    explicit VaultPendingRecoveryKey(const VaultStore& store) noexcept;

    // At unlock, with the password that opened the vault and its key: the newest entry of this vault whose key
    // opens the keyslot in place and yields `password`. An entry whose change was cut off before its keyslot was
    // written (the keyslot still the one it replaces) gets its keyslot written now. Everything else in the file
    // is dropped. Never throws: what cannot be read is treated as stale; what cannot be written leaves the file as
    // it was, and the lookup says so. A key that no longer seals the vault on disk decides nothing: its entries may
    // be those of the change that replaced it.
    [[nodiscard]] Lookup lookUp(const Path& vault, const VaultSessionKey& vaultKey, std::string_view password,
                                const CompletionHook& hook = {}) const noexcept;

    // "I Saved It": removes `recoveryKey`'s entry. True when the file held the key for this vault and the key
    // opens the keyslot in place and yields the password of `vaultKey` (at once when the keyslot is still the
    // one the key was checked against, `checkedKeyslot`; else by deriving that password's key); false means the
    // key was stale, and its entry is gone all the same.
    bool confirm(const Path& vault, const VaultSessionKey& vaultKey, std::string_view recoveryKey,
                 const Digest& checkedKeyslot) const noexcept;

    // Whether the vault file on disk is sealed under the salt and rounds of `vaultKey`; false when it cannot be
    // read. The header alone is read, through a link.
    [[nodiscard]] static bool isSealedUnder(const Path& vault, const VaultSessionKey& vaultKey) noexcept;

    // Removes the file (and the legacy companion); failures are ignored.
    static void drop(const Path& vault) noexcept;

private:
    // The pending file's bytes; whatever is at its path and cannot be read as one is removed (`removed`).
    [[nodiscard]] static std::optional<std::vector<std::uint8_t>> readPendingFile(const Path& vault, bool& removed);

    const VaultStore& m_store;
};
