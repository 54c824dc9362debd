#include "kelo/core/services/VaultRecoveryCommit.h"

#include <unistd.h>

#include <exception>
#include <vector>

#include "kelo/core/services/VaultRecoveryKeyslot.h"
#include "kelo/core/services/VaultStoreFileErrors.h"
#include "vornkit/files/VornPrivateFile.h"

namespace VaultRecoveryCommit {
namespace {

using Path = std::filesystem::path;
using VornPrivateFile::StagedFile;
using Entry = VaultPendingRecoveryKey::Entry;

constexpr unsigned privateFileMode = 0600;

[[nodiscard]] Path folderOf(const Path& file)
{
    const Path parent = file.parent_path();
    return parent.empty() ? Path(".") : parent;
}

void syncFolderQuietly(const Path& folder) noexcept
{
    try {
        VornPrivateFile::syncFolder(folder);
    } catch (...) {
    }
}

void notify(const StepHook& hook, Step step)
{
    if (hook) {
        hook(step);
    }
}

// After the commit point the change has happened: a hook failing there reports nothing.
void notifyQuietly(const StepHook& hook, Step step) noexcept
{
    try {
        notify(hook, step);
    } catch (...) {
    }
}

// The new entry first, then those of the vault as it is, so a crash before the vault is replaced loses none.
[[nodiscard]] std::vector<Entry> entriesDuringChange(const Entry& entry, const VaultSessionKey::Salt& currentSalt,
                                                     const std::optional<std::vector<std::uint8_t>>& before)
{
    std::vector<Entry> entries{entry};
    if (before.has_value()) {
        for (const Entry& kept : VaultPendingRecoveryKey::decode(*before).value_or(std::vector<Entry>{})) {
            if (kept.vaultSalt == currentSalt && entries.size() < VaultPendingRecoveryKey::maximumEntries) {
                entries.push_back(kept);
            }
        }
    }
    return entries;
}

// Undoes step 1 before the commit point; should that fail, the new entry left there belongs to no vault key
// and is dropped at the next unlock.
void restorePendingFile(const Path& vault, const std::optional<std::vector<std::uint8_t>>& before) noexcept
{
    try {
        if (before.has_value()) {
            VornPrivateFile::atomicWrite(VaultPendingRecoveryKey::pendingURL(vault), *before, privateFileMode);
        } else {
            static_cast<void>(::unlink(VaultPendingRecoveryKey::pendingURL(vault).c_str()));
        }
    } catch (...) {
    }
}

// Leaves only the new key's entry (none without a new key), and no legacy companion.
void settlePendingFile(const Path& vault, const Change& change, const StepHook& hook) noexcept
{
    notifyQuietly(hook, Step::beforeSettlingPendingKey);
    try {
        if (change.keyslot.has_value()) {
            VornPrivateFile::atomicWrite(VaultPendingRecoveryKey::pendingURL(vault),
                                         VaultPendingRecoveryKey::encode({change.keyslot->entry}), privateFileMode);
        } else {
            static_cast<void>(::unlink(VaultPendingRecoveryKey::pendingURL(vault).c_str()));
        }
        static_cast<void>(::unlink(VaultPendingRecoveryKey::legacyURL(vault).c_str()));
    } catch (...) {
        // What is left is checked and trimmed at the next unlock.
    }
    syncFolderQuietly(folderOf(vault));
}

bool replace(const Path& vault, const Change& change, const StepHook& hook)
{
    const Path folder = folderOf(vault);
    const Path keyslotPath = VaultRecoveryKeyslot::recoveryKeyslotURL(vault);
    const Path pendingPath = VaultPendingRecoveryKey::pendingURL(vault);
    // Vault and keyslot kept elsewhere through links are replaced where they lie; a link that leads nowhere
    // fails the change before anything is written.
    const Path vaultFile = change.vaultBytes.has_value() ? VornPrivateFile::followLinks(vault) : vault;
    const Path keyslotFile = change.keyslot.has_value() ? VornPrivateFile::followLinks(keyslotPath) : keyslotPath;
    // An earlier change killed before a rename may have left the password of its day under the key it issued:
    // gone before this change issues another, and before anything of this change is staged.
    VaultPendingRecoveryKey::removeLeftovers(vault);
    if (change.checkVault) {
        change.checkVault();
    }
    const VornPrivateFile::ReplaceCheck replaceCheck{change.checkVault, {}};

    std::optional<StagedFile> stagedVault;
    if (change.vaultBytes.has_value()) {
        stagedVault.emplace(vaultFile, *change.vaultBytes, privateFileMode);
    }
    const std::optional<std::vector<std::uint8_t>> pendingBefore = VaultPendingRecoveryKey::readQuietly(pendingPath);
    if (change.keyslot.has_value()) {
        notify(hook, Step::beforeWritingPendingKey);
        VornPrivateFile::atomicWrite(
            pendingPath,
            VaultPendingRecoveryKey::encode(
                entriesDuringChange(change.keyslot->entry, change.currentVaultSalt, pendingBefore)),
            privateFileMode);
    }

    if (stagedVault.has_value()) {
        try {
            notify(hook, Step::beforeReplacingVault);
            VornPrivateFile::ReplaceCheck vaultCheck{[&change] {
                                                         if (change.checkVault) {
                                                             change.checkVault();
                                                         }
                                                         if (change.beforeReplacingVault) {
                                                             change.beforeReplacingVault();
                                                         }
                                                     },
                                                     {}};
            if (change.vaultReplaced) {
                vaultCheck.afterReplacing = [&change, &vaultFile](const struct stat& written) {
                    change.vaultReplaced(vaultFile, written);
                };
            }
            stagedVault->commit(vaultCheck);
        } catch (...) {
            if (change.vaultNotReplaced) {
                change.vaultNotReplaced();
            }
            restorePendingFile(vault, pendingBefore);
            syncFolderQuietly(folder);
            throw;
        }
        syncFolderQuietly(folderOf(vaultFile));
        // The old password opens nothing current any more: neither do its entries stay.
        settlePendingFile(vault, change, hook);
    }

    bool keyslotReplaced = false;
    if (change.keyslot.has_value()) {
        try {
            notify(hook, Step::beforeReplacingKeyslot);
            StagedFile stagedKeyslot(keyslotFile, change.keyslot->bytes, privateFileMode);
            if (stagedVault.has_value()) {
                stagedKeyslot.commit();
            } else {
                // A new key alone seals its pending entry under the vault's key as it was read.
                stagedKeyslot.commit(replaceCheck);
            }
            keyslotReplaced = true;
        } catch (...) {
            if (!stagedVault.has_value()) {
                // A new key alone: nothing has happened, the old keyslot and key stay valid.
                restorePendingFile(vault, pendingBefore);
                syncFolderQuietly(folder);
                throw;
            }
            // The vault has its new password; the next unlock with it writes the keyslot.
        }
        syncFolderQuietly(folderOf(keyslotFile));
    }
    if (!stagedVault.has_value()) {
        settlePendingFile(vault, change, hook);
    }
    notifyQuietly(hook, Step::afterCommit);
    return keyslotReplaced;
}

} // namespace

std::string_view rawValue(Step step) noexcept
{
    switch (step) {
    case Step::beforeWritingPendingKey: return "beforeWritingPendingKey";
    case Step::beforeReplacingVault: return "beforeReplacingVault";
    case Step::beforeReplacingKeyslot: return "beforeReplacingKeyslot";
    case Step::beforeSettlingPendingKey: return "beforeSettlingPendingKey";
    case Step::afterCommit: return "afterCommit";
    }
    return "unknown"; // unreachable
}

bool commit(const Path& vault, const Change& change, const StepHook& hook)
{
    return VaultStoreFileErrors::translated([&] { return replace(vault, change, hook); });
}

} // namespace VaultRecoveryCommit
