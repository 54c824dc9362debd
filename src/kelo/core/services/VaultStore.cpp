#include "kelo/core/services/VaultStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <limits>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/crypto/VaultDocumentSeal.h"
#include "kelo/core/crypto/VaultHeader.h"
#include "kelo/core/services/FileNameTimestamp.h"
#include "kelo/core/services/VaultStoreError.h"
#include "kelo/core/services/VaultStoreFileErrors.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/logging/VornAppLogger.h"
#include "vornkit/security/VornHash.h"
#include "vornkit/utilities/VornFileName.h"

namespace {

using Path = std::filesystem::path;

void setPrivateMode(const Path& folder) noexcept
{
    // A folder that refuses the mode change still works; the files in it are 0600 whatever happens.
    static_cast<void>(::chmod(folder.c_str(), 0700));
}

[[nodiscard]] Path parentFolder(const Path& target)
{
    const Path parent = target.parent_path();
    return parent.empty() ? Path(".") : parent;
}

[[nodiscard]] bool allDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

[[nodiscard]] bool endsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size()) {
        return false;
    }
    const std::string_view tail = text.substr(text.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// "yyyyMMdd-HHmmss" of a name that passed isBackupFileName.
[[nodiscard]] std::string_view stampOf(std::string_view backupName)
{
    constexpr std::size_t stampLength = 15;
    constexpr std::size_t extensionLength = 10; // ".vornvault"
    return backupName.substr(backupName.size() - extensionLength - stampLength, stampLength);
}

// A write that put its file in place but could not sync the folder is a success; its warning goes to the log.
void routeFileWarningsToTheLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VornPrivateFile::setWarningHandler([](const std::string& message) {
            VornAppLogger::shared(std::string(VaultStore::applicationName))->warn(message, "files");
        });
    });
}

struct BackupEntry {
    Path path;
    std::string name;
    std::int64_t modifiedNanoseconds;
};

} // namespace

VaultStore::VaultStore(std::optional<Path> baseDirectory, std::uint32_t kdfRounds, int maxBackups, Ports ports)
    : m_baseDirectory(baseDirectory.has_value() ? std::move(*baseDirectory) : defaultDirectory()),
      m_defaultVaultURL(m_baseDirectory / defaultVaultFileName),
      m_backupsDirectory(m_baseDirectory / backupsFolderName),
      m_kdfRounds(kdfRounds),
      m_maxBackups(std::max(1, maxBackups)),
      m_clock(ports.clock),
      m_random(ports.random)
{
    routeFileWarningsToTheLog();
}

VaultStore::Path VaultStore::defaultDirectory()
{
    return VornPaths::applicationSupportDirectory(applicationName);
}

void VaultStore::ensurePrivateDirectory(const Path& folder)
{
    VornPrivateFile::ensurePrivateDirectory(folder);
    if (VornPaths::isSameOrInside(folder, defaultDirectory())) {
        setPrivateMode(folder);
    }
}

void VaultStore::ensureOwnedPrivateDirectory(const Path& folder)
{
    VornPrivateFile::ensurePrivateDirectory(folder);
    setPrivateMode(folder);
}

VornPrivateFile::FolderOwner VaultStore::folderOwner(const Path& target)
{
    // A vault the user keeps in ~/Documents shares that folder with every other program: another program's
    // temporaries there are not ours to remove, whatever their names look like.
    return VornPaths::isSameOrInside(parentFolder(target), defaultDirectory()) ? VornPrivateFile::FolderOwner::program
                                                                               : VornPrivateFile::FolderOwner::user;
}

void VaultStore::atomicWritePrivate(std::span<const std::uint8_t> bytes, const Path& target,
                                    VornPrivateFile::FolderOwner owner)
{
    ensurePrivateDirectory(parentFolder(target));
    if (owner == VornPrivateFile::FolderOwner::program) {
        owner = folderOwner(target);
    }
    VornPrivateFile::atomicWrite(target, bytes, 0600, owner);
}

VaultStore::Path VaultStore::resolve(const std::optional<Path>& vault) const
{
    return vault.has_value() ? *vault : m_defaultVaultURL;
}

bool VaultStore::vaultExists(const std::optional<Path>& vault) const
{
    std::error_code error;
    return std::filesystem::exists(resolve(vault), error);
}

void VaultStore::ensureFolderFor(const Path& target) const
{
    const Path folder = parentFolder(target);
    VaultStoreFileErrors::translated([&] {
        if (VornPaths::isSameOrInside(folder, m_baseDirectory)) {
            ensureOwnedPrivateDirectory(folder);
        } else {
            ensurePrivateDirectory(folder);
        }
    });
}

void VaultStore::sealAndWrite(const VaultDocument& document, const VaultSessionKey& sessionKey, const Path& target,
                              bool createBackupSnapshot, bool checkUnchanged,
                              std::optional<VaultFile::Basis> basis) const
{
    ensureFolderFor(target);
    if (checkUnchanged && !sessionKey.isZeroized()) {
        // Early, so a save that will be refused neither counts nor seals the whole document, nor adds a backup. A
        // cleared key is said by the seal below, as for any save.
        vaultFile(target)->checkUnchanged(basis);
    }
    // Every check of the seal (the document's text, a cleared key) runs here, before the backup and before any
    // file changes, so a save that cannot seal leaves both alone.
    VaultDocumentSeal seal(document, sessionKey, m_random);
    if (createBackupSnapshot && vaultExists(target)) {
        try {
            writeBackupSnapshot(target);
        } catch (const std::exception&) {
            // A failed backup never stops the save: the new content matters more than one more copy of the old.
        }
    }
    VornHash::Sha256 hash;
    VaultFileStamp::Digest written{};
    VornPrivateFile::ReplaceCheck check;
    if (checkUnchanged) {
        check.beforeReplacing = [this, &target, basis] { vaultFile(target)->checkUnchanged(basis); };
    }
    VaultStoreFileErrors::translated([&] {
        // A vault kept elsewhere through a link is updated where it lies; the link stays. Should the link lead
        // elsewhere by the time the file is replaced, the check under the folder's lock refuses it.
        const Path file = VornPrivateFile::followLinks(target);
        check.afterReplacing = [this, &target, &file, &written](const struct stat& stat) {
            rememberStamp(target, VaultFileStamp::ofWritten(file, stat, written));
        };
        VornPrivateFile::atomicWrite(
            file,
            [&seal, &hash, &written](const VornPrivateFile::ByteSink& sink) {
                seal.writeTo([&sink, &hash](std::span<const std::uint8_t> bytes) {
                    hash.update(bytes);
                    sink(bytes);
                });
                written = hash.finish();
            },
            0600, folderOwner(file), check);
    });
}

void VaultStore::saveVault(const VaultDocument& document, std::string_view masterPassword,
                           const std::optional<Path>& target, bool createBackupSnapshot) const
{
    const CreatedVault created = deriveSealAndWrite(document, masterPassword, resolve(target), createBackupSnapshot, true);
    created.sessionKey->zeroize();
}

void VaultStore::saveVault(const VaultDocument& document, const VaultSessionKey& sessionKey,
                           const std::optional<Path>& target, bool createBackupSnapshot,
                           std::optional<VaultFile::Basis> basis) const
{
    sealAndWrite(document, sessionKey, resolve(target), createBackupSnapshot, true, basis);
}

VaultStore::CreatedVault VaultStore::createAndSaveVault(const VaultDocument& document, std::string_view masterPassword,
                                                        const std::optional<Path>& target,
                                                        bool createBackupSnapshot) const
{
    // A new vault: whatever this store knew of an earlier file at that path is no basis for it.
    return deriveSealAndWrite(document, masterPassword, resolve(target), createBackupSnapshot, false);
}

VaultStore::CreatedVault VaultStore::deriveSealAndWrite(const VaultDocument& document, std::string_view masterPassword,
                                                        const Path& target, bool createBackupSnapshot,
                                                        bool checkUnchanged) const
{
    // Derived before anything on disk changes; on a later failure the key is destroyed, which zeroises it.
    std::shared_ptr<VaultSessionKey> key =
        VaultCryptoEngine::deriveSessionKey(masterPassword, std::nullopt, m_kdfRounds, m_random);
    sealAndWrite(document, *key, target, createBackupSnapshot, checkUnchanged);
    return CreatedVault{std::move(key)};
}

namespace {

// The path as given, made absolute: which file it leads to through its links is what its owner remembers, so
// a link pointed elsewhere is never taken for the file it led to before. Only "." and empty names are dropped: a
// ".." after a linked folder leads from the link's target, not from the folder holding the link.
[[nodiscard]] std::string memoryKey(const std::filesystem::path& vault)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(vault, error);
    std::filesystem::path key;
    for (const std::filesystem::path& name : error ? vault : absolute) {
        if (!name.empty() && name != ".") {
            key /= name;
        }
    }
    return key.string();
}

} // namespace

std::shared_ptr<VaultFile> VaultStore::vaultFile(const Path& vault) const
{
    const std::lock_guard lock(m_memory->mutex);
    std::shared_ptr<VaultFile>& file = m_memory->files[memoryKey(vault)];
    if (!file) {
        file = std::make_shared<VaultFile>(vault, m_memory->orders);
    }
    return file;
}

bool VaultStore::isFileWorkDone() const
{
    return m_memory->orders->isIdle();
}

void VaultStore::waitForFileWork() const
{
    m_memory->orders->waitUntilIdle();
}

std::optional<VaultFileStamp> VaultStore::rememberedStamp(const Path& vault) const
{
    return vaultFile(vault)->stamp();
}

void VaultStore::rememberStamp(const Path& vault, std::optional<VaultFileStamp> stamp) const
{
    vaultFile(vault)->remember(std::move(stamp));
}

void VaultStore::checkUnchanged(const Path& vault) const
{
    vaultFile(vault)->checkUnchanged();
}

VornPaddedSecureBytes VaultStore::readVaultFile(const Path& vault) const
{
    struct stat info {};
    if (::stat(vault.c_str(), &info) != 0) {
        if (errno == ELOOP) {
            throw VaultStoreError::vaultPathLinkLoop(vault);
        }
        throw VaultStoreError::vaultNotFound(vault);
    }
    // Sized from the open file before any byte is read, so a huge file or a FIFO is refused at once; the header is
    // judged before the rest is read, so a large file that is no vault costs one small read. The padding lets the
    // document be decoded where it is decrypted.
    return VornSecureFileReader::read(vault, maximumVaultFileSize, VaultCryptoEngine::readPadding,
                                      VaultHeader::headerSize, &VaultHeader::checkStart);
}

VaultDocument VaultStore::loadVault(const std::optional<Path>& source, std::string_view masterPassword,
                                    const VaultItemVisitor* visitItem) const
{
    // A look (the command-line tool, a password check) is no session's basis: nothing is remembered.
    VaultCryptoEngine::DocumentOpenResult opened = open(resolve(source), masterPassword, visitItem, false);
    opened.sessionKey->zeroize();
    return std::move(opened.document);
}

VaultCryptoEngine::DocumentOpenResult VaultStore::loadVaultWithSessionKey(const std::optional<Path>& source,
                                                                          std::string_view masterPassword,
                                                                          const VaultItemVisitor* visitItem) const
{
    return open(resolve(source), masterPassword, visitItem, true);
}

VaultCryptoEngine::DocumentOpenResult VaultStore::open(const Path& source, std::string_view masterPassword,
                                                       const VaultItemVisitor* visitItem, bool rememberFile) const
{
    // Where the file is, taken before its bytes: should it be replaced in between, the digest of what was read
    // still decides.
    std::optional<VaultFileStamp> stamp = rememberFile ? VaultFileStamp::withDigest(source, {}) : std::nullopt;
    VornPaddedSecureBytes data = readVaultFile(source);
    if (stamp.has_value()) {
        stamp->digest = VornHash::sha256(data.bytes());
    }
    VaultCryptoEngine::DocumentOpenResult opened =
        VaultCryptoEngine::decryptInPlaceWithSessionKey(data, masterPassword, m_clock, m_random, visitItem);
    if (stamp.has_value()) {
        rememberStamp(source, stamp);
    }
    return opened;
}

VaultStore::ReadBack VaultStore::readVaultWithKey(const Path& vault, const VaultSessionKey& sessionKey) const
{
    std::optional<VaultFileStamp> stamp = VaultFileStamp::withDigest(vault, {});
    VornPaddedSecureBytes data = readVaultFile(vault);
    if (stamp.has_value()) {
        // Of the bytes as read, before the box is opened where it lies.
        stamp->digest = VornHash::sha256(data.bytes());
    }
    VaultDocument document = VaultCryptoEngine::decryptInPlaceWithKey(data, sessionKey, m_clock, m_random);
    return ReadBack{std::move(document), stamp};
}

bool VaultStore::isSealedUnder(const Path& vault, const VaultSessionKey& sessionKey) const
{
    try {
        const VornPaddedSecureBytes data = readVaultFile(vault);
        VornSecureBuffer plaintext = VaultCryptoEngine::decryptRaw(data.bytes(), sessionKey);
        plaintext.wipe();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string VaultStore::backupFileName(const Path& vault) const
{
    const std::string suffix = "-" + FileNameTimestamp::local(m_clock.now()) + "." + std::string(vaultExtension);
    // The vault's own name may be as long as a name can be: its stem gives way so the backup can be made at all.
    const std::string stem = vault.filename().stem().string();
    std::string name(VornFileName::cutToBytes(stem, VornFileName::maxBytes - suffix.size()));
    name += suffix;
    return name;
}

namespace {

// "<stem><suffix><extension>", then "<stem><suffix> 2<extension>" and on, in `folder`: the first name that is
// free, claimed empty and exclusively (no link followed), so nothing that is there is ever written over. The stem
// gives way so the longest of these names still fits.
[[nodiscard]] std::filesystem::path claimFreeName(const std::filesystem::path& folder, std::string_view stem,
                                                  std::string_view suffix, std::string_view extension)
{
    constexpr int maximumTries = 1000;
    constexpr std::size_t counterBytes = 5; // " 1000"
    const std::size_t room = VornFileName::maxBytes - std::min(VornFileName::maxBytes, suffix.size() +
                                                                                         extension.size() + counterBytes);
    const std::string base = std::string(VornFileName::cutToBytes(stem, room)) + std::string(suffix);
    for (int n = 1; n <= maximumTries; ++n) {
        const std::filesystem::path candidate =
            folder / (base + (n == 1 ? std::string() : " " + std::to_string(n)) + std::string(extension));
        const int descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor >= 0) {
            ::close(descriptor);
            return candidate;
        }
        if (errno != EEXIST && errno != ELOOP) {
            throw VornPrivateFile::FileError(candidate, "create", errno);
        }
    }
    throw VornPrivateFile::FileError(folder / (base + std::string(extension)), "create", EEXIST);
}

} // namespace

VaultStore::Path VaultStore::saveCopyBeside(const VaultDocument& document, const VaultSessionKey& sessionKey,
                                            const Path& vault, std::string_view suffix, CopyPlace place) const
{
    VaultDocumentSeal seal(document, sessionKey, m_random);
    return VaultStoreFileErrors::translated([&] {
        // Beside the file itself, so the folder's lock is the one another process's change of the vault takes.
        const Path file = place == CopyPlace::besideVaultFile ? VornPrivateFile::followLinks(vault) : vault;
        // A vault named without an extension still gets a copy that opens as a vault.
        const std::string extension =
            vault.has_extension() ? vault.extension().string() : "." + std::string(vaultExtension);
        const Path copy = claimFreeName(parentFolder(file), vault.stem().string(), suffix, extension);
        VornPrivateFile::ReplaceCheck check;
        check.beforeReplacing = [this, &file, &sessionKey, place] {
            struct stat info {};
            const bool stillThere = ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
            if (place == CopyPlace::whereItWas && !stillThere) {
                return; // replaced by a link or gone: no secret of its own is left to retire
            }
            if (!isSealedUnder(file, sessionKey)) {
                throw VaultCryptoError::authenticationFailed();
            }
        };
        try {
            VornPrivateFile::atomicWrite(
                copy,
                [&seal](const VornPrivateFile::ByteSink& sink) {
                    seal.writeTo([&sink](std::span<const std::uint8_t> bytes) { sink(bytes); });
                },
                0600,
                VornPrivateFile::FolderOwner::user, check);
        } catch (...) {
            std::error_code ignored;
            std::filesystem::remove(copy, ignored);
            throw;
        }
        return copy;
    });
}

bool VaultStore::isBackupFileName(std::string_view name)
{
    // <stem>-yyyyMMdd-HHmmss.vornvault: only such files are ever pruned, so a vault a user keeps in the
    // backups folder is never deleted.
    constexpr std::string_view extension = ".vornvault";
    constexpr std::size_t stampLength = 1 + 8 + 1 + 6; // "-yyyyMMdd-HHmmss"
    if (name.empty() || name.front() == '.' || !endsWithIgnoringCase(name, extension)) {
        return false;
    }
    const std::string_view withoutExtension = name.substr(0, name.size() - extension.size());
    if (withoutExtension.size() <= stampLength) {
        return false;
    }
    const std::string_view stamp = withoutExtension.substr(withoutExtension.size() - stampLength);
    return stamp[0] == '-' && allDigits(stamp.substr(1, 8)) && stamp[9] == '-' && allDigits(stamp.substr(10, 6));
}

void VaultStore::writeBackupSnapshot(const Path& vault) const
{
    VaultStoreFileErrors::translated([&] { writeBackupSnapshotFile(vault); });
}

void VaultStore::writeBackupSnapshotFile(const Path& vault) const
{
    ensureOwnedPrivateDirectory(m_backupsDirectory);
    // A byte copy of the envelope as it is on disk now, before the save replaces it, made in pieces.
    const Path backup = m_backupsDirectory / backupFileName(vault);
    if (!VornPrivateFile::copyRegularFile(vault, backup, maximumVaultFileSize, 0600, folderOwner(backup))) {
        throw VaultCryptoError::corruptedPayload();
    }

    const std::vector<Path> backups = listBackups();
    for (std::size_t index = static_cast<std::size_t>(m_maxBackups); index < backups.size(); ++index) {
        std::error_code ignored;
        std::filesystem::remove(backups[index], ignored);
    }
}

std::vector<VaultStore::Path> VaultStore::listBackups() const
{
    std::vector<BackupEntry> entries;
    std::error_code error;
    std::filesystem::directory_iterator iterator(m_backupsDirectory, error);
    if (error) {
        return {};
    }
    for (; !error && iterator != std::filesystem::directory_iterator(); iterator.increment(error)) {
        const std::filesystem::directory_entry& entry = *iterator;
        std::string name = entry.path().filename().string();
        if (!isBackupFileName(name)) {
            continue;
        }
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0) {
            // Unreadable date: older than every real one.
            entries.push_back({entry.path(), std::move(name), std::numeric_limits<std::int64_t>::min()});
            continue;
        }
        if (!S_ISREG(info.st_mode)) {
            continue;
        }
        const std::int64_t modified =
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(info.st_mtim.tv_nsec);
        entries.push_back({entry.path(), std::move(name), modified});
    }
    // Newest first; equal dates by the stamp in the name, newest first, so the order never depends on the
    // order of the listing.
    std::stable_sort(entries.begin(), entries.end(), [](const BackupEntry& a, const BackupEntry& b) {
        if (a.modifiedNanoseconds != b.modifiedNanoseconds) {
            return a.modifiedNanoseconds > b.modifiedNanoseconds;
        }
        return stampOf(a.name) > stampOf(b.name);
    });
    std::vector<Path> paths;
    paths.reserve(entries.size());
    for (BackupEntry& entry : entries) {
        paths.push_back(std::move(entry.path));
    }
    return paths;
}
