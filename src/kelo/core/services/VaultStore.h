#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/crypto/VaultSessionKey.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/services/VaultFile.h"
#include "kelo/core/services/VaultFileStamp.h"
#include "kelo/core/services/VaultStorePorts.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/core/VornRandomSource.h"
#include "vornkit/core/VornSecureBuffer.h"

// The one way both programs reach vault files: where they live (the data folder, default.vornvault and
// Backups/ in it), the round count for every new key, and how many backups stay. Its fields never change after
// construction; any thread may call it. Every write goes through `atomicWritePrivate`.
//
// The vault file is not the program's alone: another instance, a sync tool or a restored backup may replace it,
// and a link to it may be pointed elsewhere. So each vault path the store opens with a session key or writes has
// one owner (VaultFile) remembering which file it led to and what was read or written there, and a save replaces
// the file only while the path still leads to that file as it was (checked under the folder's exclusive lock
// right before the rename); otherwise it fails with VaultStoreError::vaultChangedOnDisk and leaves the file as it
// is.
class VaultStore {
public:
    using Path = std::filesystem::path;

    static constexpr std::string_view applicationName = "VornKelo";
    static constexpr std::string_view defaultVaultFileName = "default.vornvault";
    static constexpr std::string_view backupsFolderName = "Backups";
    static constexpr std::string_view vaultExtension = "vornvault";
    static constexpr int defaultMaxBackups = 10;
    // No real vault comes near this; a larger file is refused as damaged before it is read into memory.
    static constexpr std::uint64_t maximumVaultFileSize = 1ULL << 30;

    struct CreatedVault {
        std::shared_ptr<VaultSessionKey> sessionKey;
    };

    using Ports = VaultStorePorts;

    // `baseDirectory` none means `defaultDirectory()`; `maxBackups` below 1 becomes 1. Touches no file.
    VaultStore(std::optional<Path> baseDirectory, std::uint32_t kdfRounds, int maxBackups, Ports ports);

    // <data home>/ZarquelOn/VornKelo; not created here.
    [[nodiscard]] static Path defaultDirectory();
    // Creates the folder and its missing parents with mode 0700. An existing folder is set to 0700 only when it
    // is the application's data folder or inside it: a folder the user chose keeps its mode. A failure to
    // change a mode is ignored; a failure to create is thrown.
    static void ensurePrivateDirectory(const Path& folder);
    // The same, setting 0700 on an existing folder too: for folders the caller owns.
    static void ensureOwnedPrivateDirectory(const Path& folder);
    // The program owns the data folder and the folders inside it; any other folder, wherever a vault lives, is
    // the user's.
    [[nodiscard]] static VornPrivateFile::FolderOwner folderOwner(const Path& target);
    // Makes the folder `target` goes into: owned and private inside the store's base, private elsewhere. A file
    // system failure is VaultStoreError::fileAccessFailed.
    void ensureFolderFor(const Path& target) const;
    // Makes the target's folder private, then writes a 0600 temporary file beside the target, syncs it and
    // renames it over the target. On failure the old target stays as it was and no temporary file remains.
    // Leftover temporaries of killed writers are removed from the folder only when `owner` is the program and the
    // folder is the data folder or inside it (`folderOwner`); elsewhere only this write's own temporary goes.
    static void atomicWritePrivate(std::span<const std::uint8_t> bytes, const Path& target,
                                   VornPrivateFile::FolderOwner owner = VornPrivateFile::FolderOwner::user);

    [[nodiscard]] const Path& baseDirectory() const noexcept { return m_baseDirectory; }
    [[nodiscard]] const Path& defaultVaultURL() const noexcept { return m_defaultVaultURL; }
    [[nodiscard]] const Path& backupsDirectory() const noexcept { return m_backupsDirectory; }
    [[nodiscard]] std::uint32_t kdfRounds() const noexcept { return m_kdfRounds; }
    [[nodiscard]] int maxBackups() const noexcept { return m_maxBackups; }
    [[nodiscard]] const VornClock& clock() const noexcept { return m_clock; }
    [[nodiscard]] VornRandomSource& randomSource() const noexcept { return m_random; }

    // The given path, else the default vault.
    [[nodiscard]] Path resolve(const std::optional<Path>& vault) const;
    [[nodiscard]] bool vaultExists(const std::optional<Path>& vault = std::nullopt) const;

    // Derives a fresh key (new salt, `kdfRounds`), seals, writes; the key is zeroised. The envelope is sealed
    // straight into the file in pieces, never whole in memory.
    void saveVault(const VaultDocument& document, std::string_view masterPassword,
                   const std::optional<Path>& target = std::nullopt, bool createBackupSnapshot = false) const;
    // Seals with the caller's key, which stays untouched. With `basis`, the target is replaced only while it
    // still holds a document of that basis (VaultFile): a session's save never writes over a merge it has not
    // taken in.
    void saveVault(const VaultDocument& document, const VaultSessionKey& sessionKey,
                   const std::optional<Path>& target = std::nullopt, bool createBackupSnapshot = false,
                   std::optional<VaultFile::Basis> basis = std::nullopt) const;
    // As the password form, but the new key is returned and belongs to the caller.
    [[nodiscard]] CreatedVault createAndSaveVault(const VaultDocument& document, std::string_view masterPassword,
                                                  const std::optional<Path>& target = std::nullopt,
                                                  bool createBackupSnapshot = false) const;

    // With `visitItem`, each item goes to it as it is decoded and the returned document has none.
    [[nodiscard]] VaultDocument loadVault(const std::optional<Path>& source, std::string_view masterPassword,
                                          const VaultItemVisitor* visitItem = nullptr) const;
    // The key is derived from the file's own salt and rounds and belongs to the caller.
    [[nodiscard]] VaultCryptoEngine::DocumentOpenResult loadVaultWithSessionKey(
        const std::optional<Path>& source, std::string_view masterPassword,
        const VaultItemVisitor* visitItem = nullptr) const;
    // What was read, with its stamp; `rememberStamp` with it makes the file the session's again.
    using ReadBack = VaultFile::ReadBack;
    // Opens the file as it is now with a session's key, without taking it as the session's file yet:
    // VaultCryptoError::authenticationFailed when it is no longer sealed under that key (its password changed),
    // vaultNotFound when it is gone.
    [[nodiscard]] ReadBack readVaultWithKey(const Path& vault, const VaultSessionKey& sessionKey) const;
    // Whether the file as it is now opens with the key; false when it does not, is gone or cannot be read.
    [[nodiscard]] bool isSealedUnder(const Path& vault, const VaultSessionKey& sessionKey) const;
    // The whole vault file with VaultCryptoEngine::readPadding zero bytes after it; vaultNotFound when nothing is
    // there, vaultPathLinkLoop when its links go round in a loop (or past what the system follows), VornFileReadError when it is not a regular file or is implausibly large, VaultCryptoError when its
    // header is no vault's (checked before the rest is read).
    [[nodiscard]] VornPaddedSecureBytes readVaultFile(const Path& vault) const;

    // Writes `document`, sealed under `sessionKey`, to a new file beside the file `vault` leads to, named
    // "<vault's stem><suffix><vault's extension, else .vornvault>" ("<…><suffix> 2<…>" and on when taken; the
    // stem shortened so the name fits), claimed empty and exclusively so nothing there is written over. Only while the vault still opens
    // with the key, decided under the folder's exclusive lock together with the copy's rename, so another
    // process's password change cannot come between: VaultCryptoError::authenticationFailed otherwise, and
    // nothing is left behind. Returns the copy's path.
    // `whereItWas`: `vault` is the file the session had (VaultFileStamp::file) and its path now leads to
    // another file; the copy goes in its folder, and must open with the key only while that file is still there.
    enum class CopyPlace { besideVaultFile, whereItWas };
    [[nodiscard]] Path saveCopyBeside(const VaultDocument& document, const VaultSessionKey& sessionKey,
                                      const Path& vault, std::string_view suffix,
                                      CopyPlace place = CopyPlace::besideVaultFile) const;

    // Copies the file as it is on disk into the backups folder as "<name>-yyyyMMdd-HHmmss.vornvault" (local
    // time), then prunes backups beyond `maxBackups`, oldest last. Pruning failures are ignored.
    void writeBackupSnapshot(const Path& vault) const;
    // Backup files (names of that form, extension in any case, not hidden), newest first; never fails.
    [[nodiscard]] std::vector<Path> listBackups() const;
    // "<vault name without its last extension>-<stamp>.vornvault" for the clock's current local time.
    [[nodiscard]] std::string backupFileName(const Path& vault) const;
    // Whether a file name has the form of a backup this store writes.
    [[nodiscard]] static bool isBackupFileName(std::string_view name);

    // The owner of the vault file at `vault` as given (its links are not followed for this): the same object for
    // every call with that path, made at the first. The work handed to it runs in one order with the work handed
    // under every other name of the same file (a link, a linked folder, a hard link, a bind mount).
    [[nodiscard]] std::shared_ptr<VaultFile> vaultFile(const Path& vault) const;
    // Returns once every step handed to the vault files of this store before the call has run.
    void waitForFileWork() const;
    // Whether every step handed to them so far has run.
    [[nodiscard]] bool isFileWorkDone() const;
    // What this store last opened with a session key or wrote at `vault`; none when it has not, or forgot.
    [[nodiscard]] std::optional<VaultFileStamp> rememberedStamp(const Path& vault) const;
    // Takes `stamp` as what the session holds of `vault` (none forgets it).
    void rememberStamp(const Path& vault, std::optional<VaultFileStamp> stamp) const;
    // Throws vaultChangedOnDisk when the file at `vault` is no longer what the store remembers of it, or the path
    // now leads to another file. A file this store never opened or wrote, and a file that is gone, pass.
    void checkUnchanged(const Path& vault) const;

private:
    // Folder, seal, backup, write: the steps every save shares. With `checkUnchanged`, the target is replaced only
    // while it is what this store remembers of it.
    void sealAndWrite(const VaultDocument& document, const VaultSessionKey& sessionKey, const Path& target,
                      bool createBackupSnapshot, bool checkUnchanged,
                      std::optional<VaultFile::Basis> basis = std::nullopt) const;
    [[nodiscard]] CreatedVault deriveSealAndWrite(const VaultDocument& document, std::string_view masterPassword,
                                                  const Path& target, bool createBackupSnapshot,
                                                  bool checkUnchanged) const;
    [[nodiscard]] VaultCryptoEngine::DocumentOpenResult open(const Path& source, std::string_view masterPassword,
                                                             const VaultItemVisitor* visitItem,
                                                             bool rememberFile) const;
    void writeBackupSnapshotFile(const Path& vault) const;

    Path m_baseDirectory;
    Path m_defaultVaultURL;
    Path m_backupsDirectory;
    std::uint32_t m_kdfRounds;
    int m_maxBackups;
    const VornClock& m_clock;
    VornRandomSource& m_random;

    struct Memory {
        std::mutex mutex;
        std::map<std::string, std::shared_ptr<VaultFile>> files;
        // One order for each file, whatever name reaches it: shared with the vault files, which find theirs at
        // each step.
        std::shared_ptr<VaultFileOrders> orders = VaultFileOrders::make();
    };
    std::unique_ptr<Memory> m_memory = std::make_unique<Memory>();
};
