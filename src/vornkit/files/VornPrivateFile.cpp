#include "vornkit/files/VornPrivateFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>

#include "vornkit/files/VornFileDescriptor.h"
#include "vornkit/language/VornText.h"
#include "vornkit/security/VornHash.h"
#include "vornkit/core/VornRandomSource.h"

namespace VornPrivateFile {
namespace {

constexpr std::size_t temporarySuffixBytes = 8;
constexpr std::string_view temporaryExtension = ".tmp";
// What follows the target's name in a temporary's: a dot, the suffix in hex digits and the extension.
constexpr std::size_t temporaryTailLength = 1 + 2 * temporarySuffixBytes + temporaryExtension.size();
// The longest file name Linux file systems take, in bytes.
constexpr std::size_t maxNameBytes = 255;

std::mutex warningMutex;
WarningHandler warningHandler;
std::atomic<detail::FolderSync> folderSyncOverride{nullptr};
std::atomic<detail::FileWrite> fileWriteOverride{nullptr};
std::atomic<detail::FileRename> fileRenameOverride{nullptr};
std::atomic<detail::FolderWaitPause> folderWaitPauseOverride{nullptr};
std::atomic<detail::FolderWaitClock> folderWaitClockOverride{nullptr};

std::chrono::steady_clock::time_point waitClockNow() noexcept
{
    const detail::FolderWaitClock clock = folderWaitClockOverride.load();
    return clock != nullptr ? clock() : std::chrono::steady_clock::now();
}

void warn(const std::string& message) noexcept
{
    try {
        WarningHandler handler;
        {
            const std::lock_guard lock(warningMutex);
            handler = warningHandler;
        }
        if (handler) {
            handler(message);
        }
    } catch (...) {
        // A warning that cannot be delivered must not turn a finished write into a failure.
    }
}

std::filesystem::path folderOf(const std::filesystem::path& target)
{
    const std::filesystem::path parent = target.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// The part of a target's name its temporaries carry: all of it, or as much as leaves room for the rest, so that a
// target whose name is as long as a name can be is still written.
std::string_view temporaryStem(std::string_view targetName)
{
    return targetName.substr(0, maxNameBytes - 1 - temporaryTailLength);
}

std::filesystem::path temporarySibling(const std::filesystem::path& target)
{
    std::uint8_t suffix[temporarySuffixBytes];
    VornSystemRandomSource::shared().fill(suffix);
    const std::string name = target.filename().string();
    return folderOf(target) / ("." + std::string(temporaryStem(name)) + "." + VornHash::hex(suffix) +
                               std::string(temporaryExtension));
}

void writeAll(int fd, std::span<const std::uint8_t> bytes, const std::filesystem::path& path)
{
    const detail::FileWrite write = fileWriteOverride.load();
    std::size_t written = 0;
    while (written < bytes.size()) {
        const std::size_t left = bytes.size() - written;
        const std::uint8_t* from = bytes.data() + written;
        const ssize_t n = write != nullptr ? write(fd, from, left) : ::write(fd, from, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(path, "write", errno);
        }
        written += static_cast<std::size_t>(n);
    }
}

int lockRetryingInterrupts(int fd, int operation) noexcept
{
    int result = 0;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

// The wait scope of this thread, if any.
thread_local FolderWaitScope* currentWaitScope = nullptr;

// Takes the lock, waiting for other writers in the folder at most as long as the thread's wait scope allows (the
// default outside one) and telling the scope once that it waits. False when the bound passed or the lock failed.
bool lockWaitingBounded(int fd, int operation, const std::filesystem::path& folder) noexcept
{
    if (lockRetryingInterrupts(fd, operation | LOCK_NB) == 0) {
        return true;
    }
    if (errno != EWOULDBLOCK) {
        return false;
    }
    FolderWaitScope* scope = currentWaitScope;
    const auto fixedDeadline = waitClockNow() + defaultFolderWait;
    // Read again at every pause: a scope's waits may be cut meanwhile.
    const auto deadline = [scope, fixedDeadline] { return scope != nullptr ? scope->deadline() : fixedDeadline; };
    if (waitClockNow() >= deadline()) {
        errno = EWOULDBLOCK;
        return false;
    }
    if (scope != nullptr) {
        scope->reportWaiting(folder);
    }
    // Another writer's clean-up holds the folder for well under a millisecond and a write for about one sync, so
    // the pauses start short and grow: a wait ends soon after the other writer lets go, not a whole pause later.
    constexpr std::chrono::microseconds firstPause{250};
    constexpr std::chrono::microseconds longestPause{20'000};
    const detail::FolderWaitPause pauseOverride = folderWaitPauseOverride.load();
    for (auto pause = firstPause; waitClockNow() < deadline();
         pause = std::min(pause * 2, longestPause)) {
        if (pauseOverride != nullptr) {
            pauseOverride(pause);
        } else {
            static_cast<void>(::usleep(static_cast<useconds_t>(pause.count())));
        }
        if (lockRetryingInterrupts(fd, operation | LOCK_NB) == 0) {
            return true;
        }
        if (errno != EWOULDBLOCK) {
            return false;
        }
    }
    errno = EWOULDBLOCK;
    return false;
}

// Leftovers of writers that died between staging and renaming: those for `targetNames` only, or every one when
// the list is empty. Regular files only; a link is never followed. Only called under the folder's exclusive lock.
void removeStaleTemporaries(const std::filesystem::path& folder, std::span<const std::string> targetNames) noexcept
{
    try {
        std::error_code error;
        std::filesystem::directory_iterator iterator(folder, error);
        for (; !error && iterator != std::filesystem::directory_iterator(); iterator.increment(error)) {
            const std::filesystem::path& path = iterator->path();
            const std::string name = path.filename().string();
            if (!isTemporaryFileName(name)) {
                continue;
            }
            const std::string_view target = std::string_view(name).substr(1, name.size() - 1 - temporaryTailLength);
            if (!targetNames.empty() && std::none_of(targetNames.begin(), targetNames.end(), [&](const std::string& t) {
                    return temporaryStem(t) == target;
                })) {
                continue;
            }
            struct stat info {};
            if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
                static_cast<void>(::unlink(path.c_str()));
            }
        }
    } catch (...) {
        // What cannot be listed now is looked at again by the next clean-up.
    }
}

// A shared lock on the folder, held while a temporary file of ours exists in it, so that a writer cleaning the
// same folder as its owner never takes it. In a folder the program owns, when no other writer holds one, the
// folder's stale temporaries are removed first. A folder that cannot be locked is written unlocked and not
// cleaned.
VornFileDescriptor lockFolderForStaging(const std::filesystem::path& folder, FolderOwner owner)
{
    VornFileDescriptor lock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!lock.isOpen()) {
        return lock;
    }
    if (owner == FolderOwner::program && lockRetryingInterrupts(lock.get(), LOCK_EX | LOCK_NB) == 0) {
        removeStaleTemporaries(folder, {});
    }
    // Converting the exclusive lock (or taking a new one) waits only for another writer's clean-up, and not
    // for ever: a writer stopped in the middle of one keeps the folder from every other.
    if (!lockWaitingBounded(lock.get(), LOCK_SH, folder) && errno == EWOULDBLOCK) {
        if (currentWaitScope != nullptr) {
            currentWaitScope->reportTimedOut();
        }
        throw FileError(folder, "wait for the other writer in", EWOULDBLOCK);
    }
    return lock;
}

} // namespace

FileError::FileError(const std::filesystem::path& path, std::string_view operation, int errnoValue)
    : VornError(std::string(operation) + " failed for " + path.string() + ": " + std::strerror(errnoValue)),
      m_path(path),
      m_errno(errnoValue)
{
}

std::string FileError::description() const
{
    return description(VornLanguages::current());
}

std::string FileError::description(VornLanguage language) const
{
    const std::string reason = std::system_category().message(m_errno);
    return vornText("The file " + m_path.string() + " could not be used: " + reason + ".",
                    m_path.string() + " dosyası kullanılamadı: " + reason + ".", language);
}

FolderWaitScope::FolderWaitScope(std::chrono::milliseconds limit, Observer onWaiting,
                                 std::shared_ptr<const FolderWaitCut> cut)
    : m_limit(limit), m_onWaiting(std::move(onWaiting)), m_cut(std::move(cut)), m_outer(currentWaitScope)
{
    currentWaitScope = this;
}

FolderWaitScope::~FolderWaitScope()
{
    currentWaitScope = m_outer;
}

bool FolderWaitScope::isActive() noexcept
{
    return currentWaitScope != nullptr;
}

std::chrono::steady_clock::time_point FolderWaitScope::deadline() noexcept
{
    if (!m_deadline.has_value()) {
        m_deadline = waitClockNow() + m_limit;
    }
    if (m_cut) {
        if (const std::optional<std::chrono::steady_clock::time_point> cut = m_cut->deadline()) {
            return std::min(*m_deadline, *cut);
        }
    }
    return *m_deadline;
}

void FolderWaitCut::cut(std::chrono::milliseconds grace) noexcept
{
    const std::int64_t end = (waitClockNow() + grace).time_since_epoch().count();
    // The earliest cut stands.
    std::int64_t current = m_deadline.load();
    while (end < current && !m_deadline.compare_exchange_weak(current, end)) {
    }
}

bool FolderWaitCut::isCut() const noexcept
{
    return m_deadline.load() != std::numeric_limits<std::int64_t>::max();
}

std::optional<std::chrono::steady_clock::time_point> FolderWaitCut::deadline() const noexcept
{
    const std::int64_t end = m_deadline.load();
    if (end == std::numeric_limits<std::int64_t>::max()) {
        return std::nullopt;
    }
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(end));
}

void FolderWaitScope::reportWaiting(const std::filesystem::path& folder) noexcept
{
    if (m_reported || !m_onWaiting) {
        return;
    }
    m_reported = true;
    try {
        m_onWaiting(folder);
    } catch (...) {
        // Only news: the wait goes on either way.
    }
}

void setWarningHandler(WarningHandler handler)
{
    const std::lock_guard lock(warningMutex);
    warningHandler = std::move(handler);
}

bool isTemporaryFileName(std::string_view name) noexcept
{
    // ".<name>.<16 lower-case hex digits>.tmp"
    constexpr std::size_t hexLength = 2 * temporarySuffixBytes;
    constexpr std::size_t tailLength = temporaryTailLength;
    if (name.size() < 2 + tailLength || name.front() != '.' || !name.ends_with(temporaryExtension)) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - tailLength);
    return tail.front() == '.' && std::all_of(tail.begin() + 1, tail.begin() + 1 + hexLength, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

void removeTemporariesOf(const std::filesystem::path& folder, std::span<const std::string> targetNames) noexcept
{
    // No names means no temporaries here, never all of them.
    if (targetNames.empty()) {
        return;
    }
    const VornFileDescriptor lock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A writer staging there holds the folder: past the bound the leftovers wait for the next clean-up.
    if (!lock.isOpen() || !lockWaitingBounded(lock.get(), LOCK_EX, folder)) {
        return;
    }
    removeStaleTemporaries(folder, targetNames);
}

StagedFile::StagedFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, unsigned mode,
                       FolderOwner owner)
    : StagedFile(target, [bytes](const ByteSink& sink) { sink(bytes); }, mode, owner)
{
}

StagedFile::StagedFile(const std::filesystem::path& target, const ContentWriter& write, unsigned mode,
                       FolderOwner owner)
    : m_target(target), m_folderLock(lockFolderForStaging(folderOf(target), owner))
{
    // Every failure names the target: the hidden temporary is no file the user knows.
    const std::filesystem::path temporary = temporarySibling(target);
    VornFileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 static_cast<mode_t>(mode)));
    if (fd.get() < 0) {
        throw FileError(target, "create", errno);
    }
    m_temporary = temporary;
    try {
        // The umask may have narrowed the mode; never widen it beyond what was asked.
        if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) {
            throw FileError(target, "chmod", errno);
        }
        const int out = fd.get();
        write([out, &target](std::span<const std::uint8_t> bytes) { writeAll(out, bytes, target); });
        if (::fsync(fd.get()) != 0) {
            throw FileError(target, "sync", errno);
        }
        m_file = std::move(fd);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

StagedFile::~StagedFile()
{
    if (!m_committed && !m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
    }
}

void StagedFile::renameOverTarget()
{
    // The file replaced stays referenced until this object goes: freeing a large file's blocks then happens after
    // the rename (and, in atomicWrite, after the folder sync), not inside it. O_PATH opens nothing for reading.
    m_replaced = VornFileDescriptor(::open(m_target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    const detail::FileRename rename = fileRenameOverride.load();
    if ((rename != nullptr ? rename(m_temporary.c_str(), m_target.c_str())
                           : ::rename(m_temporary.c_str(), m_target.c_str())) != 0) {
        throw FileError(m_target, "rename", errno);
    }
    m_committed = true;
}

void StagedFile::commit()
{
    if (m_committed) {
        return;
    }
    renameOverTarget();
    m_file.reset();
    m_folderLock.reset();
}

void StagedFile::commit(const ReplaceCheck& check)
{
    if (m_committed) {
        return;
    }
    const std::filesystem::path folder = folderOf(m_target);
    // A writer of another process stopped while it holds the folder keeps it for as long as it is stopped: the
    // wait is bounded like every other wait for the folder.
    bool locked = m_folderLock.isOpen() && lockWaitingBounded(m_folderLock.get(), LOCK_EX, folder);
    if (m_folderLock.isOpen() && !locked && errno == EWOULDBLOCK) {
        // The shared lock may have gone with the failed conversion; the staged file is removed with this object.
        static_cast<void>(lockRetryingInterrupts(m_folderLock.get(), LOCK_SH | LOCK_NB));
        if (currentWaitScope != nullptr) {
            currentWaitScope->reportTimedOut();
        }
        throw FileError(folder, "wait for the other writer in", EWOULDBLOCK);
    }
    // A folder that cannot be locked at all (some network file systems) is written unlocked, as staging does.
    try {
        if (check.beforeReplacing) {
            check.beforeReplacing();
        }
        renameOverTarget();
    } catch (...) {
        // Back to sharing the folder: the caller may write other files there before this one is dropped.
        if (locked) {
            static_cast<void>(lockWaitingBounded(m_folderLock.get(), LOCK_SH, folder));
        }
        throw;
    }
    try {
        struct stat written {};
        if (check.afterReplacing && m_file.isOpen() && ::fstat(m_file.get(), &written) == 0) {
            check.afterReplacing(written);
        }
    } catch (...) {
    }
    m_file.reset();
    m_folderLock.reset();
}

void syncFolder(const std::filesystem::path& folder)
{
    VornFileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        throw FileError(folder, "open folder", errno);
    }
    const detail::FolderSync sync = folderSyncOverride.load();
    if ((sync != nullptr ? sync(fd.get()) : ::fsync(fd.get())) != 0 && errno != EINVAL) {
        throw FileError(folder, "sync folder", errno);
    }
}

void atomicWrite(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, unsigned mode,
                 FolderOwner owner)
{
    atomicWrite(target, [bytes](const ByteSink& sink) { sink(bytes); }, mode, owner);
}

namespace {

void syncAfterWrite(const std::filesystem::path& target)
{
    try {
        syncFolder(folderOf(target));
    } catch (const FileError& error) {
        // The new file is in place and readable; only its survival of a power cut is in doubt.
        warn(std::string("wrote ") + target.string() + " but could not make it durable: " + error.what());
    }
}

} // namespace

void atomicWrite(const std::filesystem::path& target, const ContentWriter& write, unsigned mode, FolderOwner owner)
{
    StagedFile staged(target, write, mode, owner);
    staged.commit();
    syncAfterWrite(target);
}

void atomicWrite(const std::filesystem::path& target, const ContentWriter& write, unsigned mode, FolderOwner owner,
                 const ReplaceCheck& check)
{
    StagedFile staged(target, write, mode, owner);
    staged.commit(check);
    syncAfterWrite(target);
}

void atomicWrite(const std::filesystem::path& target, std::string_view text, unsigned mode, FolderOwner owner)
{
    atomicWrite(target, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), mode, owner);
}

void ensurePrivateDirectory(const std::filesystem::path& folder)
{
    if (folder.empty()) {
        return;
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            throw FileError(folder, "create folder", ENOTDIR);
        }
        return;
    }
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        ensurePrivateDirectory(folder.parent_path());
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw FileError(folder, "create folder", errno);
    }
}

void ensureOwnedPrivateDirectory(const std::filesystem::path& folder)
{
    ensurePrivateDirectory(folder);
    if (::chmod(folder.c_str(), 0700) != 0) {
        throw FileError(folder, "chmod", errno);
    }
}

namespace {

// Opens a regular file for reading, refusing anything else; its size as the open file gives it.
VornFileDescriptor openRegularFile(const std::filesystem::path& path, std::uint64_t& size, Links links)
{
    // O_NONBLOCK keeps a FIFO from blocking the open; the type check below then refuses it.
    const int noFollow = links == Links::refuse ? O_NOFOLLOW : 0;
    VornFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | noFollow));
    if (fd.get() < 0) {
        throw FileError(path, "open", errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw FileError(path, "stat", errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw FileError(path, "read", S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return fd;
}

constexpr std::size_t readChunkBytes = 65536;

// Hands the file's bytes to `take` a chunk at a time until the end; false, at once, when they pass `maxBytes`.
template <typename Take>
bool readChunks(int fd, const std::filesystem::path& path, std::uint64_t maxBytes, Take&& take)
{
    std::uint8_t chunk[readChunkBytes];
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            throw FileError(path, "read", errno);
        }
        if (n == 0) {
            return true;
        }
        total += static_cast<std::uint64_t>(n);
        if (total > maxBytes) {
            return false;
        }
        take(std::span<const std::uint8_t>(chunk, static_cast<std::size_t>(n)));
    }
}

// Abandons a copy whose source grew past its bound while it was read.
struct SourceTooLarge {};

} // namespace

std::optional<std::vector<std::uint8_t>> readRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes,
                                                         Links links)
{
    std::uint64_t size = 0;
    const VornFileDescriptor fd = openRegularFile(path, size, links);
    std::vector<std::uint8_t> bytes;
    const bool whole = readChunks(fd.get(), path, maxBytes, [&bytes](std::span<const std::uint8_t> chunk) {
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    });
    if (!whole) {
        return std::nullopt;
    }
    return bytes;
}

bool copyRegularFile(const std::filesystem::path& source, const std::filesystem::path& target, std::uint64_t maxBytes,
                     unsigned mode, FolderOwner owner)
{
    std::uint64_t size = 0;
    const VornFileDescriptor fd = openRegularFile(source, size, Links::follow);
    if (size > maxBytes) {
        return false;
    }
    try {
        atomicWrite(
            target,
            [&](const ByteSink& sink) {
                if (!readChunks(fd.get(), source, maxBytes, sink)) {
                    throw SourceTooLarge{};
                }
            },
            mode, owner);
    } catch (const SourceTooLarge&) {
        return false;
    }
    return true;
}

namespace detail {
// Test seams: each replaces one system call or clock for the whole process.
void setFolderSyncForTesting(FolderSync sync) noexcept { folderSyncOverride.store(sync); }
void setFileWriteForTesting(FileWrite write) noexcept { fileWriteOverride.store(write); }
void setFileRenameForTesting(FileRename rename) noexcept { fileRenameOverride.store(rename); }
void setFolderWaitPauseForTesting(FolderWaitPause pause) noexcept { folderWaitPauseOverride.store(pause); }
void setFolderWaitClockForTesting(FolderWaitClock clock) noexcept { folderWaitClockOverride.store(clock); }
} // namespace detail

} // namespace VornPrivateFile
