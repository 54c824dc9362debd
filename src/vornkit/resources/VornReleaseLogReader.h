#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vornkit/resources/VornReleaseLogRecord.h"

// Reads the release log: one JSON record per line, appended oldest first. Never fails: a problem yields fewer
// records or none.
namespace VornReleaseLogReader {

inline constexpr const char* resourceFileName = "release-log.jsonl";
// The log is a small resource; anything larger is not read.
inline constexpr std::uint64_t maximumFileBytes = 8 * 1024 * 1024;

// The records of `app` (compared lower-cased), or of every app when nothing is given, last line first.
// Lines that do not decode are skipped; an unreadable file or one that is not UTF-8 gives none.
[[nodiscard]] std::vector<VornReleaseLogRecord> load(const std::filesystem::path& file,
                                                     const std::optional<std::string>& app);

// `load` on "release-log.jsonl" in the resource folder (VornPaths::resourceDirectory() when nothing is given);
// no such file gives none.
[[nodiscard]] std::vector<VornReleaseLogRecord> loadBundled(const std::optional<std::string>& app,
                                                            const std::optional<std::filesystem::path>& resourceDirectory = std::nullopt);

} // namespace VornReleaseLogReader
