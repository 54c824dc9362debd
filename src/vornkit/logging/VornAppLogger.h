#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vornkit/core/VornClock.h"
#include "vornkit/logging/VornLogEntry.h"
#include "vornkit/logging/VornLogLevel.h"
#include "vornkit/logging/VornLogRevealer.h"
#include "vornkit/logging/VornLogSink.h"
#include "vornkit/version/VornAppVersion.h"

// One app's runtime log: a folder of JSON-lines files, "<stem>.log" plus numbered older files, rotated by size.
// Messages are redacted before they are stored or mirrored. Safe to use from any thread.
//
// Each line is appended with one write(2) on a descriptor opened with O_APPEND, so processes logging into the
// same file never overwrite each other's lines (nothing else is coordinated between processes). The default
// folder is kept at mode 0700; a folder the caller gives is made 0700 when missing and otherwise used as it is.
// The files are kept at 0600.
class VornAppLogger {
public:
    using VersionProvider = std::function<VornAppVersion()>;

    static constexpr std::uint64_t minimumFileBytes = 4096;
    static constexpr int minimumRotatedFiles = 1;
    static constexpr std::uint64_t sharedMaxFileBytes = 2 * 1024 * 1024;
    static constexpr int sharedMaxRotatedFiles = 5;

    // The app's logger from the process-wide registry, made on first request (default folder, 2 MiB, five older
    // files, syslog mirror, desktop revealer). A later call's version provider is ignored. Without a provider
    // the entries carry VornAppVersion::current("1.0.0", "100"), read on every call.
    [[nodiscard]] static std::shared_ptr<VornAppLogger> shared(const std::string& appName,
                                                               VersionProvider versionProvider = {});

    // Touches no file. `directory` nothing: <application support of appName>/logs. `maxFileBytes` below 4097
    // is 4096; `maxRotatedFiles` below 2 is 1. A null `sink` mirrors to syslog, a null `revealer` uses the
    // desktop's file manager; `clock` must outlive the logger.
    VornAppLogger(std::string appName, std::optional<std::filesystem::path> directory, std::uint64_t maxFileBytes,
                  int maxRotatedFiles, const VornClock& clock, VersionProvider versionProvider = {},
                  std::shared_ptr<VornLogSink> sink = {}, std::shared_ptr<VornLogRevealer> revealer = {});

    VornAppLogger(const VornAppLogger&) = delete;
    VornAppLogger& operator=(const VornAppLogger&) = delete;

    // Never fails towards the caller; a line that cannot be written is reported on standard error.
    void log(VornLogLevel level, std::string_view category, std::string_view message);
    void debug(std::string_view message, std::string_view category) { log(VornLogLevel::debug, category, message); }
    void info(std::string_view message, std::string_view category) { log(VornLogLevel::info, category, message); }
    void warn(std::string_view message, std::string_view category) { log(VornLogLevel::warn, category, message); }
    void error(std::string_view message, std::string_view category) { log(VornLogLevel::error, category, message); }

    [[nodiscard]] static std::string redactSecrets(std::string_view text);

    // Entries of the current file at `minimumLevel` or above, newest first, at most `limit` (a limit of 0 or
    // below still gives the newest one). Lines that do not decode are skipped.
    [[nodiscard]] std::vector<VornLogEntry> recentEntries(int limit, VornLogLevel minimumLevel) const;
    // The same entries oldest first, one plain line each, joined by line feeds without a final one.
    [[nodiscard]] std::string exportPlainText(int limit, VornLogLevel minimumLevel) const;
    // Deletes the current file and older files 1 to maxRotatedFiles; the folder stays.
    void clear();
    // Shows the current file in the file manager, or the folder when there is no file yet.
    void revealInFileManager();

    [[nodiscard]] const std::string& appName() const noexcept { return m_appName; }
    [[nodiscard]] const std::filesystem::path& logDirectory() const noexcept { return m_logDirectory; }
    [[nodiscard]] const std::filesystem::path& currentLogFile() const noexcept { return m_currentLogFile; }
    [[nodiscard]] std::uint64_t maxFileBytes() const noexcept { return m_maxFileBytes; }
    [[nodiscard]] int maxRotatedFiles() const noexcept { return m_maxRotatedFiles; }
    // "com.zarquelon." + the file stem: the mirror's ident.
    [[nodiscard]] const std::string& subsystem() const noexcept { return m_subsystem; }

    // The stem of the log file: the app name lower-cased, each space replaced by "-" ("My App" gives "my-app").
    [[nodiscard]] static std::string fileStem(std::string_view appName);

private:
    [[nodiscard]] std::filesystem::path olderFile(int number) const;
    [[nodiscard]] VornLogEntry makeEntry(VornLogLevel level, std::string_view category, std::string_view message) const;
    void rotateIfNeeded() const;
    void append(const std::string& line) const;
    void reportWriteFailure(std::string_view reason) const;
    void prepareDirectory() const;

    std::string m_appName;
    std::filesystem::path m_logDirectory;
    std::filesystem::path m_currentLogFile;
    bool m_ownsDirectory; // the default folder, not one the caller chose
    std::uint64_t m_maxFileBytes;
    int m_maxRotatedFiles;
    std::string m_subsystem;
    VersionProvider m_versionProvider;
    std::shared_ptr<VornLogSink> m_sink;
    std::shared_ptr<VornLogRevealer> m_revealer;
    const VornClock& m_clock;
    mutable std::mutex m_lock;
};
