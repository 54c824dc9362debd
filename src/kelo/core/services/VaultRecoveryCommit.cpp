#include "kelo/core/services/VaultRecoveryCommit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "kelo/core/services/VaultRecoveryKeyslot.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/security/VornHash.h"
#include "vornkit/security/VornRandomSource.h"

namespace VaultRecoveryCommit {
namespace {

using Path = std::filesystem::path;
using VornPrivateFile::FileError;

constexpr unsigned privateFileMode = 0600;
constexpr std::size_t temporarySuffixBytes = 8;

[[nodiscard]] Path folderOf(const Path& file)
{
    const Path parent = file.parent_path();
    return parent.empty() ? Path(".") : parent;
}

void syncFolder(const Path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        throw FileError(folder, "open folder", errno);
    }
    const int result = ::fsync(fd);
    const int syncError = errno;
    ::close(fd);
    if (result != 0 && syncError != EINVAL) {
        throw FileError(folder, "sync folder", syncError);
    }
}

// After the commit point the change has happened; a failed sync must not report it as failed.
void syncFolderQuietly(const Path& folder) noexcept
{
    try {
        syncFolder(folder);
    } catch (...) {
    }
}

void notify(const StepHook& hook, Step step)
{
    if (hook) {
        hook(step);
    }
}

// A synced hidden 0600 file beside its target holding the complete new content, removed again unless it was
// moved onto the target.
class StagedFile {
public:
    StagedFile(const Path& target, std::span<const std::uint8_t> bytes)
    {
        std::uint8_t suffix[temporarySuffixBytes];
        VornSystemRandomSource::shared().fill(suffix);
        const Path path = folderOf(target) / ("." + target.filename().string() + "." + VornHash::hex(suffix) + ".tmp");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateFileMode);
        if (fd < 0) {
            throw FileError(path, "create", errno);
        }
        m_path = path;
        try {
            if (::fchmod(fd, privateFileMode) != 0) {
                throw FileError(path, "chmod", errno);
            }
            std::size_t written = 0;
            while (written < bytes.size()) {
                const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n < 0) {
                    throw FileError(path, "write", errno);
                }
                written += static_cast<std::size_t>(n);
            }
            if (::fsync(fd) != 0) {
                throw FileError(path, "sync", errno);
            }
        } catch (...) {
            ::close(fd);
            throw;
        }
        if (::close(fd) != 0) {
            throw FileError(path, "close", errno);
        }
    }
    ~StagedFile()
    {
        if (!m_path.empty()) {
            ::unlink(m_path.c_str());
        }
    }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    void moveTo(const Path& target)
    {
        if (::rename(m_path.c_str(), target.c_str()) != 0) {
            throw FileError(target, "rename", errno);
        }
        m_path.clear();
    }

private:
    Path m_path;
};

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
                            std::optional<std::span<const std::uint8_t>> previousKeyslot, const StepHook& hook)
{
    const Path folder = folderOf(vault);
    const Path keyslot = VaultRecoveryKeyslot::recoveryKeyslotURL(vault);
    const Path kept = VaultRecoveryKeyslot::previousKeyslotURL(vault);

    StagedFile stagedVault(vault, vaultBytes);
    notify(hook, Step::beforeStagingKeyslot);
    StagedFile stagedKeyslot(keyslot, keyslotBytes);

    if (!previousKeyslot.has_value()) {
        notify(hook, Step::beforeReplacingVault);
        stagedVault.moveTo(vault);
        syncFolderQuietly(folder);
        notify(hook, Step::beforeReplacingKeyslot);
        stagedKeyslot.moveTo(keyslot);
        syncFolderQuietly(folder);
        return;
    }

    notify(hook, Step::beforeKeepingPreviousKeyslot);
    VornPrivateFile::atomicWrite(kept, *previousKeyslot, privateFileMode);
    bool keyslotReplaced = false;
    try {
        notify(hook, Step::beforeReplacingKeyslot);
        stagedKeyslot.moveTo(keyslot);
        keyslotReplaced = true;
        syncFolder(folder);
        notify(hook, Step::beforeReplacingVault);
        stagedVault.moveTo(vault);
    } catch (...) {
        // The vault is still the old one: put the keyslot that opens it back. Should that fail too, the kept
        // copy stays where the recovery code looks for it.
        if (keyslotReplaced) {
            if (::rename(kept.c_str(), keyslot.c_str()) == 0) {
                syncFolderQuietly(folder);
            }
        } else {
            ::unlink(kept.c_str());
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
