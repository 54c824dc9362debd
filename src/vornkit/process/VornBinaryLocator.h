#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

// Finds an executable by its file name, in this order: the resource folder's "bin/<name>" and "<name>", the
// caller's extra folders, the system's install folders (/usr/local/bin, /usr/bin, /bin), then the absolute
// entries of PATH. Relative PATH entries (".", "", "bin") are skipped: they would run whatever file happens
// to sit in the current folder. A name with a "/" or one of "", ".", ".." finds nothing.
namespace VornBinaryLocator {

// `resourceDirectory` nothing: no resource candidates. The first regular file that this user may execute wins.
[[nodiscard]] std::optional<std::filesystem::path> locate(std::string_view name,
                                                          const std::optional<std::filesystem::path>& resourceDirectory,
                                                          std::span<const std::filesystem::path> extraSearchDirectories);

// The same with the program's own resource folder (VornPaths::resourceDirectory()).
[[nodiscard]] std::optional<std::filesystem::path> locate(std::string_view name,
                                                          std::span<const std::filesystem::path> extraSearchDirectories = {});

} // namespace VornBinaryLocator
