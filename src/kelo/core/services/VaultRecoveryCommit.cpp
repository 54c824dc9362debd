#include "kelo/core/services/VaultRecoveryCommit.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "kelo/core/services/VaultRecoveryKeyslot.h"
#include "kelo/core/services/VaultStoreFileErrors.h"
#include "vornkit/files/VornPrivateFile.h"

namespace VaultRecoveryCommit {
namespace {

using Path = std::filesystem::path;
using VornPrivateFile::StagedFile;

constexpr unsigned privateFileMode = 0600;

[[nodiscard]] Path folderOf(const Path& file)
{
    const Path parent = file.parent_path();
    return parent.empty() ? Path(".") : parent;
}

// After the commit point the change has happened; a failed sync must not report it as failed.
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

// The file's bytes; none when it is missing or cannot be read.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> readQuietly(const Path& path) noexcept
{
    try {
        return VornPrivateFile::readRegularFile(path, VaultRecoveryKeyslot::maximumKeyslotFileSize);
    } catch (...) {
        return std::nullopt;
    }
}

void replace(const Path& vault, const Change& change, const StepHook& hook)
{
    const Path folder = folderOf(vault);
    const Path keyslot = VaultRecoveryKeyslot::recoveryKeyslotURL(vault);
    const Path kept = VaultRecoveryKeyslot::previousKeyslotURL(vault);

    StagedFile stagedVault(vault, change.vaultBytes, privateFileMode);
    notify(hook, Step::beforeStagingKeyslot);
    StagedFile stagedKeyslot(keyslot, change.keyslotBytes, privateFileMode);

    notify(hook, Step::beforeKeepingPreviousKeyslot);
    // A companion from an earlier change not yet confirmed goes back should this change fail.
    const std::optional<std::vector<std::uint8_t>> keptBefore = readQuietly(kept);
    VornPrivateFile::atomicWrite(kept, VaultRecoveryKeyslot::encodeKeptKeyslot(change.kept), privateFileMode);
    bool keyslotReplaced = false;
    try {
        notify(hook, Step::beforeReplacingKeyslot);
        stagedKeyslot.commit();
        keyslotReplaced = true;
        VornPrivateFile::syncFolder(folder);
        notify(hook, Step::beforeReplacingVault);
        stagedVault.commit();
    } catch (...) {
        // The vault is still the old one: keyslot and companion go back to what they were. Should that fail, the
        // companion written above still leads the user's recovery key to the vault.
        try {
            if (keyslotReplaced) {
                if (change.keyslotInPlace.has_value()) {
                    VornPrivateFile::atomicWrite(keyslot, *change.keyslotInPlace, privateFileMode);
                } else {
                    static_cast<void>(::unlink(keyslot.c_str()));
                }
            }
            if (keptBefore.has_value()) {
                VornPrivateFile::atomicWrite(kept, *keptBefore, privateFileMode);
            } else {
                VaultRecoveryKeyslot::dropPreviousKeyslot(vault);
            }
            syncFolderQuietly(folder);
        } catch (...) {
        }
        throw;
    }
    syncFolderQuietly(folder);

    try {
        notify(hook, Step::afterReplacingVault);
    } catch (...) {
        // The change has happened; nothing after the commit point reports a failure.
    }
    if (!change.kept.pendingRecoveryKey.has_value()) {
        // No new key to confirm: the keyslot in place already serves the key the user holds.
        VaultRecoveryKeyslot::dropPreviousKeyslot(vault);
        syncFolderQuietly(folder);
    }
}

} // namespace

std::string_view rawValue(Step step) noexcept
{
    switch (step) {
    case Step::beforeStagingKeyslot: return "beforeStagingKeyslot";
    case Step::beforeKeepingPreviousKeyslot: return "beforeKeepingPreviousKeyslot";
    case Step::beforeReplacingKeyslot: return "beforeReplacingKeyslot";
    case Step::beforeReplacingVault: return "beforeReplacingVault";
    case Step::afterReplacingVault: return "afterReplacingVault";
    }
    return "unknown"; // unreachable
}

void replaceVaultAndKeyslot(const Path& vault, const Change& change, const StepHook& hook)
{
    VaultStoreFileErrors::translated([&] { replace(vault, change, hook); });
}

} // namespace VaultRecoveryCommit
