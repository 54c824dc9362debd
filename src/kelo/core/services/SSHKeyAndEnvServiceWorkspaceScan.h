#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "kelo/core/models/ExposedEnvFileFinding.h"

// Looks through the user's project folders for .env files that keep variables in plain text. It only reads:
// no file is changed, no symbolic link is followed below a root, and the walk is bounded by depth, a list of
// skipped dependency and build folders, a size window and the number of findings.
namespace SSHKeyAndEnvService {

// Folder names looked up in the home folder, in this order, as the default roots.
inline constexpr std::string_view defaultWorkspaceRootNames[] = {"develop", "Projects", "Code", "Developer", "Sites"};
// Folder names never entered (compared exactly with a folder's name).
inline constexpr std::string_view skippedWorkspaceFolderNames[] = {
    ".git", "node_modules", ".build", "DerivedData", "vendor", ".venv", "venv",
    "Pods", "dist", "build", ".next", ".nuxt", "target", ".Trash"};
// Templates that hold no real values (compared with the lower-cased file name).
inline constexpr std::string_view excludedEnvFileNames[] = {".env.example", ".env.sample", ".env.template",
                                                              ".env.dist", ".env.schema"};
inline constexpr std::uint64_t maximumEnvFileBytes = 512000;
inline constexpr std::size_t maximumListedSecretKeyNames = 6;

// <home>/<name> for each default root name under which something exists, in order.
[[nodiscard]] std::vector<std::filesystem::path> defaultWorkspaceRoots();

// True for ".env" and ".env.<anything>" (any letter case) except the template names.
[[nodiscard]] bool isEnvFileCandidateName(std::string_view fileName);

// Walks each root (nothing: the default roots) to `maxDepth` folder levels below it (a root is level 0) and
// returns at most `maxFindings` findings, most secret key names first, in walk order otherwise. Never throws:
// whatever cannot be listed or read is skipped.
[[nodiscard]] std::vector<ExposedEnvFileFinding> scanWorkspaceForExposedEnvFiles(
    const std::optional<std::vector<std::filesystem::path>>& roots, int maxDepth, std::size_t maxFindings);

} // namespace SSHKeyAndEnvService
