/*
 * Writes log entries as JSON lines to a size-limited file and to a sink, and reads them back for
 * display or export. A call to log() builds a redacted entry, hands it to the sink, then under the
 * instance lock prepares the directory, rotates the files if the current one is full, and appends
 * the line. Reading, clearing and appending share that lock, so they do not overlap within one
 * logger. Write failures end up on standard error rather than with the caller.
 */
#include "vornkit/logging/VornAppLogger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <system_error>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "vornkit/core/VornISO8601.h"
#include "vornkit/core/VornSystemClock.h"
#include "vornkit/core/VornUUID.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/logging/VornDesktopLogRevealer.h"
#include "vornkit/logging/VornLogRedaction.h"
#include "vornkit/logging/VornSyslogSink.h"

namespace {

constexpr const char* subsystemPrefix = "com.zarquelon.";
// A reader loads at most this much beyond the rotation size (a file another process kept growing).
constexpr std::uint64_t readSlackBytes = 1024 * 1024;

std::string systemReason(int errnoValue)
{
    return std::system_category().message(errnoValue);
}

// The last `maxBytes` of a regular file, starting after a line break when it had to be cut; nothing when the
// file is missing or unreadable.
std::optional<std::string> readTail(const std::filesystem::path& path, std::uint64_t maxBytes)
{
    // O_NOFOLLOW makes the open fail if the last path component is a symbolic link, the same rule
    // append() applies.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // With a size of 100 and a `maxBytes` of 30 reading starts at offset 70; a file within the
    // limit is read from 0.
    const std::uint64_t start = size > maxBytes ? size - maxBytes : 0;
    std::string text(static_cast<std::size_t>(size - start), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = ::pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(start + done));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            ::close(fd);
            return std::nullopt;
        }
        // The file has become shorter since its size was taken; the resize below drops the
        // unfilled rest of the buffer.
        if (count == 0) {
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    ::close(fd);
    text.resize(done);
    // The cut usually falls inside a line, so everything through the first line break goes.
    // Without any break no complete line start is known and the text becomes empty.
    if (start > 0) {
        const auto newline = text.find('\n');
        text.erase(0, newline == std::string::npos ? text.size() : newline + 1);
    }
    return text;
}

std::mutex& registryLock()
{
    // Constructed on first use, so a logger can be requested even while other static objects are
    // being initialised.
    static std::mutex lock;
    return lock;
}

std::map<std::string, std::shared_ptr<VornAppLogger>>& registry()
{
    static std::map<std::string, std::shared_ptr<VornAppLogger>> loggers;
    return loggers;
}

} // namespace

std::shared_ptr<VornAppLogger> VornAppLogger::shared(const std::string& appName, VersionProvider versionProvider)
{
    // Held through lookup, construction and insertion, so two threads asking for the same name
    // cannot create two loggers for one file.
    const std::lock_guard guard(registryLock());
    auto& loggers = registry();
    if (const auto found = loggers.find(appName); found != loggers.end()) {
        // The first call for a name decides its version provider; one passed in later calls is
        // ignored.
        return found->second;
    }
    // The process-wide logger of an application reads the real time.
    auto logger = std::make_shared<VornAppLogger>(appName, std::nullopt, sharedMaxFileBytes, sharedMaxRotatedFiles,
                                                  VornSystemClock::shared(), std::move(versionProvider));
    loggers.emplace(appName, logger);
    return logger;
}

// Members are initialised in the order the class declares them, and several initialisers here read
// earlier members: the file path needs the directory, the default sink needs the subsystem.
// Reordering the declarations would make them read unset values. Limits below the minimum are
// raised to it, and a null provider, sink or revealer is replaced by a default.
VornAppLogger::VornAppLogger(std::string appName, std::optional<std::filesystem::path> directory,
                             std::uint64_t maxFileBytes, int maxRotatedFiles, const VornClock& clock,
                             VersionProvider versionProvider, std::shared_ptr<VornLogSink> sink,
                             std::shared_ptr<VornLogRevealer> revealer)
    : m_appName(std::move(appName)),
      m_logDirectory(directory ? *directory : VornPaths::applicationSupportDirectory(m_appName) / "logs"),
      m_currentLogFile(m_logDirectory / (fileStem(m_appName) + ".log")), m_ownsDirectory(!directory),
      m_maxFileBytes(maxFileBytes <= minimumFileBytes ? minimumFileBytes : maxFileBytes),
      m_maxRotatedFiles(maxRotatedFiles <= minimumRotatedFiles ? minimumRotatedFiles : maxRotatedFiles),
      m_subsystem(subsystemPrefix + fileStem(m_appName)),
      m_versionProvider(versionProvider ? std::move(versionProvider) : [] { return VornAppVersion::current(); }),
      m_sink(sink ? std::move(sink) : std::make_shared<VornSyslogSink>(m_subsystem)),
      m_revealer(revealer ? std::move(revealer) : std::make_shared<VornDesktopLogRevealer>()), m_clock(clock)
{
}

std::string VornAppLogger::fileStem(std::string_view appName)
{
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(appName.data(), static_cast<int32_t>(appName.size())));
    // The root locale keeps the name the same for every user; under Turkish rules "I" would become
    // a dotless "ı" and give another file. "My App" becomes "my-app".
    text.toLower(icu::Locale::getRoot());
    std::string lowered;
    text.toUTF8String(lowered);
    for (char& c : lowered) {
        if (c == ' ') {
            c = '-';
        }
    }
    return lowered;
}

std::string VornAppLogger::redactSecrets(std::string_view text)
{
    return VornLogRedaction::redactSecrets(text);
}

std::filesystem::path VornAppLogger::olderFile(int number) const
{
    std::filesystem::path file = m_currentLogFile;
    // Appends to the whole name, so "my-app.log" becomes "my-app.log.1" and the numbering used by
    // rotation.
    file += "." + std::to_string(number);
    return file;
}

VornLogEntry VornAppLogger::makeEntry(VornLogLevel level, std::string_view category, std::string_view message) const
{
    const VornAppVersion version = m_versionProvider();
    VornLogEntry entry;
    entry.id = VornUUID::random().string();
    entry.timestamp = VornISO8601::formatWithMilliseconds(m_clock.now());
    entry.level = level;
    entry.category = std::string(category);
    // Redacted here, before the entry reaches either the sink or the file, so both get the same
    // text.
    entry.message = redactSecrets(message);
    entry.version = version.shortVersion;
    entry.build = version.buildNumber;
    return entry;
}

void VornAppLogger::log(VornLogLevel level, std::string_view category, std::string_view message)
{
    std::string line;
    // Done before the lock is taken, so a slow sink does not block other threads' file writes. If
    // this block throws, the file gets no line either.
    try {
        const VornLogEntry entry = makeEntry(level, category, message);
        m_sink->write(level, entry.category, entry.message);
        line = entry.jsonLine();
        line.push_back('\n');
    } catch (const std::exception& error) {
        reportWriteFailure(error.what());
        return;
    }
    // Size check, rotation and append form one step under the lock; otherwise another thread of
    // this logger could rotate the file in between.
    const std::lock_guard guard(m_lock);
    try {
        prepareDirectory();
    } catch (const std::exception& error) {
        reportWriteFailure(error.what());
        return;
    }
    rotateIfNeeded();
    append(line);
}

void VornAppLogger::prepareDirectory() const
{
    if (m_ownsDirectory) {
        VornPrivateFile::ensureOwnedPrivateDirectory(m_logDirectory);
    } else {
        VornPrivateFile::ensurePrivateDirectory(m_logDirectory);
    }
}

void VornAppLogger::rotateIfNeeded() const
{
    struct stat info {};
    // A failing stat, as before the first line is written, means there is nothing to rotate. The
    // size is checked before the append, so the file can pass the limit by its last line.
    if (::stat(m_currentLogFile.c_str(), &info) != 0 || static_cast<std::uint64_t>(info.st_size) < m_maxFileBytes) {
        return;
    }
    // Every failure here is ignored: a file that cannot be moved aside keeps growing, which beats losing lines.
    std::error_code ignored;
    std::filesystem::remove(olderFile(m_maxRotatedFiles), ignored);
    // Goes from the highest number down because a rename replaces its target. With three rotated
    // files: .3 is removed, .2 becomes .3, .1 becomes .2, and the current file becomes .1. Going
    // upwards would overwrite .2 before it had moved.
    for (int k = m_maxRotatedFiles - 1; k >= 1; --k) {
        if (std::filesystem::exists(olderFile(k), ignored)) {
            std::filesystem::rename(olderFile(k), olderFile(k + 1), ignored);
        }
    }
    std::filesystem::rename(m_currentLogFile, olderFile(1), ignored);
}

void VornAppLogger::append(const std::string& line) const
{
    // After a rotation or clear() the file is gone, and O_CREAT makes a new one here, readable and
    // writable by its owner only.
    const int fd = ::open(m_currentLogFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        reportWriteFailure(systemReason(errno));
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && (info.st_mode & 07777) != 0600) {
        ::fchmod(fd, 0600); // a file left by an older build or another tool
    }
    // One write(2): with O_APPEND the kernel places the whole line at the end, so concurrent writers from
    // other processes interleave whole lines.
    ssize_t written = -1;
    // A write interrupted with EINTR has written nothing, so repeating it cannot duplicate the
    // line.
    do {
        written = ::write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    // Saved because close() may change errno.
    const int writeErrno = errno;
    ::close(fd);
    if (written < 0) {
        reportWriteFailure(systemReason(writeErrno));
    } else if (static_cast<std::size_t>(written) != line.size()) {
        // The rest is not sent in a second write, since another process's line may already follow
        // the cut one.
        reportWriteFailure("short write");
    }
}

void VornAppLogger::reportWriteFailure(std::string_view reason) const
{
    const std::string text = "[VornAppLogger:" + m_appName + "] write failed: " + std::string(reason) + "\n";
    // Goes straight to standard error and not through log(), so a failing log cannot call itself
    // again.
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
}

std::vector<VornLogEntry> VornAppLogger::recentEntries(int limit, VornLogLevel minimumLevel) const
{
    std::vector<VornLogEntry> entries;
    const std::lock_guard guard(m_lock);
    // Only the current file is read; entries that rotation has moved away are not returned.
    const std::optional<std::string> text = readTail(m_currentLogFile, m_maxFileBytes + readSlackBytes);
    if (!text || text->empty()) {
        return entries;
    }
    std::size_t end = text->size();
    // Walks the lines from the end, so the result is newest first. For "a\nb\n" it sees an empty
    // piece after the last break, then "b", then "a", where no earlier break is found and `end`
    // becomes 0.
    while (end > 0) {
        const std::size_t newline = text->rfind('\n', end - 1);
        const std::size_t begin = newline == std::string::npos ? 0 : newline + 1;
        const std::string_view line(text->data() + begin, end - begin);
        end = newline == std::string::npos ? 0 : newline;
        if (line.empty()) {
            continue;
        }
        auto entry = VornLogEntry::fromJsonLine(line);
        // Lines that do not parse or are below the level are passed over without counting towards
        // `limit`.
        if (!entry || entry->level < minimumLevel) {
            continue;
        }
        entries.push_back(std::move(*entry));
        if (static_cast<long long>(entries.size()) >= limit) {
            break;
        }
    }
    return entries;
}

std::string VornAppLogger::exportPlainText(int limit, VornLogLevel minimumLevel) const
{
    const std::vector<VornLogEntry> entries = recentEntries(limit, minimumLevel);
    std::string text;
    // recentEntries() returns the newest first, so walking backwards puts the oldest on top.
    // Breaks go between lines only, and no entries give an empty string.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it != entries.rbegin()) {
            text.push_back('\n');
        }
        text += it->plainTextLine();
    }
    return text;
}

void VornAppLogger::clear()
{
    // Keeps an append or rotation from this logger from running halfway through the removal. Files
    // that are missing or cannot be removed are skipped.
    const std::lock_guard guard(m_lock);
    std::error_code ignored;
    std::filesystem::remove(m_currentLogFile, ignored);
    for (int k = 1; k <= m_maxRotatedFiles; ++k) {
        std::filesystem::remove(olderFile(k), ignored);
    }
}

void VornAppLogger::revealInFileManager()
{
    try {
        prepareDirectory();
    } catch (const std::exception&) {
        // Showing is best effort; the revealer falls back to what exists.
    }
    std::error_code ignored;
    // Before the first line is written, or after clear(), there is no file to select, so the
    // folder is opened instead.
    if (std::filesystem::is_regular_file(m_currentLogFile, ignored)) {
        m_revealer->revealFile(m_currentLogFile);
    } else {
        m_revealer->openFolder(m_logDirectory);
    }
}
