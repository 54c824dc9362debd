#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vornkit/suite/VornSuiteAppRuntime.h"

// What the studio's tool actions reach outside the process besides the view model's own ports. Every field has
// a default, so tests set only what they fake.
struct KeloStudioToolPorts {
    // Sibling apps: installed, running, launching. Empty: the plain runtime (desktop entries and /proc).
    std::shared_ptr<VornSuiteAppRuntime> suiteRuntime;
    // Hands a sibling's deep link ("vornquery://connect?...") to the desktop; `completion` learns, possibly later
    // on this thread, whether it opened. Empty: nothing is opened.
    std::function<void(const std::string& url, std::function<void(bool opened)> completion)> openDeepLink;
    // The command-line link. Empty: ~/.local/bin/vornkelo.
    std::filesystem::path cliLinkPath;
    // Where the bundled tool may be, in order. Empty: beside the running program, then the install folders.
    std::vector<std::filesystem::path> cliToolCandidates;
    // The user's SSH folder. None: ~/.ssh.
    std::optional<std::filesystem::path> sshDirectory;
    // The folders the workspace scan walks. None: the scanner's default roots.
    std::optional<std::vector<std::filesystem::path>> workspaceRoots;
};
