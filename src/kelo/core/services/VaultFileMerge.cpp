/*
 * Merges a session's changes into the vault file as it stands on disk and saves the result under
 * the key that opened it. The stamp held by the file's owner ties the steps together: reading
 * replaces it, the save is checked against it, and a failure restores it.
 */
#include "kelo/core/services/VaultFileMerge.h"

#include <utility>

namespace VaultFileMerge {

Outcome mergeOntoFile(const VaultStore& store, const std::filesystem::path& vault, const VaultDocument& session,
                      const VaultDocumentChanges& changes, const std::shared_ptr<VaultSessionKey>& sessionKey,
                      std::optional<std::string_view> password, std::string_view keptCopySuffix,
                      std::optional<VaultStore::ReadBack> read)
{
    const std::shared_ptr<VaultFile> file = store.vaultFile(vault);
    // Copied before the read replaces it, since the catch block needs the earlier stamp.
    const std::optional<VaultFileStamp> held = file->stamp();
    VaultDocument onDisk;
    std::shared_ptr<VaultSessionKey> key = sessionKey;
    try {
        if (password.has_value()) {
            // Opened with the password the file takes now; the file as read becomes the basis of the write.
            VaultCryptoEngine::DocumentOpenResult opened = store.loadVaultWithSessionKey(vault, *password);
            onDisk = std::move(opened.document);
            key = std::move(opened.sessionKey);
        } else {
            VaultFile::reach(vault, VaultFile::Step::merge, VaultFile::Point::read);
            // A `read` handed in keeps its own stamp, so a change made after that look still stops
            // the save.
            VaultStore::ReadBack readBack = read ? std::move(*read) : store.readVaultWithKey(vault, *sessionKey);
            onDisk = std::move(readBack.document);
            file->remember(readBack.stamp);
        }
        Outcome outcome{VaultDocumentMerge::merge(std::move(onDisk), session, changes, keptCopySuffix,
                                                  store.randomSource()),
                        key};
        VaultFile::reach(vault, VaultFile::Step::merge, VaultFile::Point::decide);
        // Refused should the file change again since it was read: the next merge reads it afresh.
        VaultFile::reach(vault, VaultFile::Step::merge, VaultFile::Point::write);
        store.saveVault(outcome.merged.document, *key, vault, true);
        return outcome;
    } catch (...) {
        // With the old stamp back, the other program's change still counts as one not taken in.
        file->remember(held);
        // Differs only once the password has opened the file; the caller's own key must survive a
        // failed merge.
        if (key && key != sessionKey) {
            key->zeroize();
        }
        throw;
    }
}

} // namespace VaultFileMerge
