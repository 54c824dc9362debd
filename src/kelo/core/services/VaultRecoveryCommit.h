#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "kelo/core/crypto/VaultSessionKey.h"
#include "kelo/core/services/VaultPendingRecoveryKey.h"

// The one path by which a password change (rotation, reset through the recovery key) and a new recovery key
// reach the disk. Writes, in this order, each a whole file renamed into place:
// 1. the pending key file: the new recovery key sealed under the key of the vault as it will be, ahead of the
//    entries already there for the vault as it is (so a crash before step 2 loses none of them);
// 2. the vault, when it changes: the commit point of a password change;
// 3. the keyslot, holding the new password under the new recovery key: the commit point of a new key alone;
// 4. the pending key file, cut down to the new key's entry (or removed when no new key was made).
// Nothing written is sealed under the old password or the old recovery key. A crash between steps 2 and 3
// leaves the old keyslot, whose password no longer opens the vault; the next unlock with the new password
// writes the keyslot for the pending key (VaultPendingRecoveryKey::lookUp), so the key shown then opens it.
// A failure before the commit point puts the pending key file back as it was and removes the temporaries, so
// no file holds the attempted password; it is reported.
namespace VaultRecoveryCommit {

// The points between steps, where a test can make the change fail or crash.
enum class Step {
    beforeWritingPendingKey,
    beforeReplacingVault,
    beforeReplacingKeyslot,
    beforeSettlingPendingKey,
    afterCommit,
};
using StepHook = std::function<void(Step)>;

[[nodiscard]] std::string_view rawValue(Step step) noexcept;

struct NewKeyslot {
    std::span<const std::uint8_t> bytes;
    // The new key's entry, sealed under the key of the vault as it will be.
    VaultPendingRecoveryKey::Entry entry;
};

struct Change {
    // The re-sealed vault; none when only the keyslot changes.
    std::optional<std::span<const std::uint8_t>> vaultBytes;
    // None when the keyslot stays as it is.
    std::optional<NewKeyslot> keyslot;
    // The salt of the vault as it is: its pending entries are kept until the change has happened.
    VaultSessionKey::Salt currentVaultSalt{};
    // Throws when the vault is no longer the file the change was made from (another program replaced it): called
    // before anything is written, and again right before the vault (for a new key alone, the keyslot) is
    // replaced, under the folder's exclusive lock. None checks nothing.
    std::function<void()> checkVault = {};
    // Called with the new vault in place, still under that lock, with the file written (the end of the vault's
    // links) and its status taken from its own descriptor.
    std::function<void(const std::filesystem::path& file, const struct stat& written)> vaultReplaced = {};
    // Called right before the vault is replaced, after `checkVault`, under the folder's lock: what it throws leaves
    // the vault as it is and fails the change. `vaultNotReplaced` follows when the vault was then not replaced.
    std::function<void()> beforeReplacingVault = {};
    std::function<void()> vaultNotReplaced = {};
};

// Whether the keyslot was replaced. After the vault was replaced nothing fails any more (a keyslot that could
// not be written then is left to the next unlock, which completes it). Failures are the store's
// VaultStoreError::fileAccessFailed for a file the system refused (its reason kept as the detail) or whatever
// the hook throws before the commit point.
bool commit(const std::filesystem::path& vault, const Change& change, const StepHook& hook = {});

} // namespace VaultRecoveryCommit
