#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vornkit/process/VornProcessRequest.h"
#include "vornkit/process/VornProcessRunner.h"

// Runs the built `vornkelo-cli` as a separate process, the way a shell or script does, and records what it
// left on disk so a test can prove that it wrote nothing.
namespace CLIProcessHarness {

struct Invocation {
    std::vector<std::string> arguments{};
    // Bytes on standard input; nothing gives it the null device.
    std::optional<std::string> standardInput{};
    // Laid over the test's own environment (HOME and the XDG folders of the temporary home among them).
    std::map<std::string, std::string> environment{};
    std::vector<std::string> removeFromEnvironment{};
    std::optional<std::filesystem::path> workingDirectory{};
};

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Every entry below `root`: its kind, modification time and, for files, its bytes.
using TreeSnapshot = std::map<std::string, std::string>;



inline std::filesystem::path binaryPath()
{
    return VORNKELO_CLI_PATH;
}

inline Outcome run(const Invocation& invocation)
{
    VornProcessRequest request;
    request.executable = binaryPath();
    request.arguments = invocation.arguments;
    for (const auto& [name, value] : invocation.environment) {
        request.environmentSet.set(name, value);
    }
    request.environmentRemove = invocation.removeFromEnvironment;
    request.workingDirectory = invocation.workingDirectory;
    if (invocation.standardInput.has_value()) {
        request.standardInput = std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(invocation.standardInput->data()), invocation.standardInput->size());
    }
    request.captureFullStdout = true;
    const VornProcessResult result = VornProcessRunner::run(request);
    return Outcome{.exitCode = result.exitCode,
                   .out = std::string(result.standardOutput.begin(), result.standardOutput.end()),
                   .err = std::string(result.standardError.begin(), result.standardError.end())};
}

inline TreeSnapshot snapshot(const std::filesystem::path& root)
{
    TreeSnapshot tree;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0) {
            continue;
        }
        std::ostringstream entry;
        entry << (S_ISDIR(info.st_mode) ? "dir " : "file ") << info.st_mtim.tv_sec << '.' << info.st_mtim.tv_nsec;
        if (S_ISREG(info.st_mode)) {
            std::ifstream file(it->path(), std::ios::binary);
            entry << ' ' << std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        tree[it->path().string()] = entry.str();
    }
    return tree;
}

} // namespace CLIProcessHarness
