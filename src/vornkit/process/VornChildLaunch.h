#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vornkit/process/VornProcessRequest.h"
#include "vornkit/process/VornSpawnSettings.h"
#include "vornkit/core/VornSecureBuffer.h"

// One child's start as every start in this system makes it, checked and laid out for posix_spawn: the program as
// an absolute path, its arguments, its environment (composed by VornChildEnvironment, so the withheld variables
// stay here) and the spawn settings. The caller first says where the child's standard streams go (`settings()`),
// then `finish` adds the rules no child escapes: the working folder, every descriptor from 3 up closed, an empty
// signal mask and every signal's default action, and the child's place among the process groups.
class VornChildLaunch {
public:
    // Throws std::invalid_argument for a NUL in the program or an argument, or an environment entry the child
    // could not hold; std::system_error (ENOENT) for an empty program.
    explicit VornChildLaunch(const VornProcessRequest& request);
    VornChildLaunch(const VornChildLaunch&) = delete;
    VornChildLaunch& operator=(const VornChildLaunch&) = delete;

    [[nodiscard]] const std::filesystem::path& executable() const noexcept { return m_executable; }
    [[nodiscard]] VornSpawnSettings& settings() noexcept { return m_settings; }

    // The rules every child gets, added after its standard streams. `grouping` places the child (a child given a
    // terminal needs `newSession`).
    void finish(VornProcessGrouping grouping);

    // Starts the child and returns its process id; throws std::system_error naming the program when the system
    // refuses (glibc reports a failed exec here, so a missing or non-executable program never looks like a run).
    [[nodiscard]] pid_t spawn();
    // The same for a forked helper that may neither throw nor allocate: the system's error number, 0 on success.
    [[nodiscard]] int spawnReportingError(pid_t& pid) noexcept;

    // What a refused start says before the system's reason: the program, and the working folder when that is what
    // is missing or closed (the system's error for a folder the child cannot enter names no folder).
    [[nodiscard]] std::string startFailure() const;

    // Wipes the composed environment once the child has its own copy.
    void dropEnvironment() noexcept;

private:
    std::filesystem::path m_executable;
    std::optional<std::filesystem::path> m_workingDirectory;
    std::vector<VornSecureBuffer> m_environment;
    std::vector<char*> m_environmentPointers;
    std::vector<char*> m_argumentPointers;
    VornSpawnSettings m_settings;
};
