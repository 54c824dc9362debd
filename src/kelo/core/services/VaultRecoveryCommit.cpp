#include "kelo/core/services/VaultRecoveryCommit.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "kelo/core/services/VaultRecoveryKeyslot.h"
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

// Whether the file holds exactly these bytes; false when it cannot be read.
[[nodiscard]] bool fileHolds(const Path& path, std::span<const std::uint8_t> bytes) noexcept
{
    try {
        const std::optional<std::vector<std::uint8_t>> content =
            VornPrivateFile::readRegularFile(path, VaultRecoveryKeyslot::maximumKeyslotFileSize);
        return content.has_value() && std::equal(content->begin(), content->end(), bytes.begin(), bytes.end());
    } catch (...) {
        return false;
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
    case Step::beforeDroppingPreviousKeyslot: return "beforeDroppingPreviousKeyslot";
    }
    return "unknown"; // unreachable
}

void replaceVaultAndKeyslot(const Path& vault, std::span<const std::uint8_t> vaultBytes,
                            std::span<const std::uint8_t> keyslotBytes,
                            const std::optional<CurrentKeyslot>& currentKeyslot, const StepHook& hook)
{
    const Path folder = folderOf(vault);
    const Path keyslot = VaultRecoveryKeyslot::recoveryKeyslotURL(vault);
    const Path kept = VaultRecoveryKeyslot::previousKeyslotURL(vault);

    StagedFile stagedVault(vault, vaultBytes, privateFileMode);
    notify(hook, Step::beforeStagingKeyslot);
    StagedFile stagedKeyslot(keyslot, keyslotBytes, privateFileMode);

    if (!currentKeyslot.has_value()) {
        notify(hook, Step::beforeReplacingVault);
        stagedVault.commit();
        syncFolderQuietly(folder);
        notify(hook, Step::beforeReplacingKeyslot);
        stagedKeyslot.commit();
        syncFolderQuietly(folder);
        return;
    }

    notify(hook, Step::beforeKeepingPreviousKeyslot);
    VornPrivateFile::atomicWrite(
        kept, VaultRecoveryKeyslot::encodeKeptKeyslot(currentKeyslot->bytes, currentKeyslot->vaultSalt),
        privateFileMode);
    bool keyslotReplaced = false;
    try {
        notify(hook, Step::beforeReplacingKeyslot);
        stagedKeyslot.commit();
        keyslotReplaced = true;
        VornPrivateFile::syncFolder(folder);
        notify(hook, Step::beforeReplacingVault);
        stagedVault.commit();
    } catch (...) {
        // The vault is still the old one. Put the keyslot that opens it back in place; should that fail too, the
        // kept copy stays where recovery looks for it.
        if (keyslotReplaced) {
            try {
                VornPrivateFile::atomicWrite(keyslot, currentKeyslot->bytes, privateFileMode);
                VaultRecoveryKeyslot::dropPreviousKeyslot(vault);
                syncFolderQuietly(folder);
            } catch (...) {
            }
        } else if (fileHolds(keyslot, currentKeyslot->bytes)) {
            // The keyslot in place opens the vault: the kept copy is redundant. Otherwise (an earlier change was
            // interrupted after replacing the keyslot) the kept copy is the only one that does, and stays.
            VaultRecoveryKeyslot::dropPreviousKeyslot(vault);
        }
        throw;
    }
    syncFolderQuietly(folder);

    try {
        notify(hook, Step::beforeDroppingPreviousKeyslot);
    } catch (...) {
        return; // the change is complete; the kept keyslot merely stays behind
    }
    VaultRecoveryKeyslot::dropPreviousKeyslot(vault);
    syncFolderQuietly(folder);
}

} // namespace VaultRecoveryCommit
