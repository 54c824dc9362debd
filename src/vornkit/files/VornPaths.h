#pragma once

#include <filesystem>
#include <string_view>

// Where the suite keeps its files on this system (the XDG base directories).
namespace VornPaths {

// $HOME, else the password database's home folder.
[[nodiscard]] std::filesystem::path homeDirectory();
// $XDG_DATA_HOME when absolute, else ~/.local/share.
[[nodiscard]] std::filesystem::path dataHome();
// $XDG_CONFIG_HOME when absolute, else ~/.config.
[[nodiscard]] std::filesystem::path configHome();
// $XDG_STATE_HOME when absolute, else ~/.local/state.
[[nodiscard]] std::filesystem::path stateHome();
// $XDG_RUNTIME_DIR when absolute and present, else nothing (empty path).
[[nodiscard]] std::filesystem::path runtimeDirectory();
// The suite's data folder: <data home>/ZarquelOn.
[[nodiscard]] std::filesystem::path suiteDataDirectory();
// One application's data folder: <data home>/ZarquelOn/<appName>.
[[nodiscard]] std::filesystem::path applicationSupportDirectory(std::string_view appName);
// The suite's user-defaults folder: <config home>/ZarquelOn.
[[nodiscard]] std::filesystem::path defaultsDirectory();
// This program's own executable (through /proc/self/exe); empty when it cannot be read.
[[nodiscard]] std::filesystem::path runningProgram();
// Read-only resources: <exe dir>/../share/<resource folder> when installed, else the build tree's
// share/<resource folder> (the folder named by the installed VornApplicationIdentity).
[[nodiscard]] std::filesystem::path resourceDirectory();

// `path` is `folder` itself or lies below it, both resolved through symbolic links where they exist (the
// lexical form where they do not), so "a/../b" and a link into the folder are judged by where they lead.
[[nodiscard]] bool isSameOrInside(const std::filesystem::path& path, const std::filesystem::path& folder);

// `a` and `b` name one file: the same file on disk (device and inode, through links) when both exist, else the same
// place once resolved through the links that exist. A file that exists is never the same as one that does not.
[[nodiscard]] bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace VornPaths
