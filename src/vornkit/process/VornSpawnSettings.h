#pragma once

#include <signal.h>
#include <spawn.h>

#include <filesystem>

// The file actions and attributes of one posix_spawn call, released on every path. Every step that the
// C library refuses throws std::system_error with its error code.
class VornSpawnSettings {
public:
    VornSpawnSettings();
    ~VornSpawnSettings();
    VornSpawnSettings(const VornSpawnSettings&) = delete;
    VornSpawnSettings& operator=(const VornSpawnSettings&) = delete;

    // The child's descriptor `to` becomes a copy of this process's `from`.
    void duplicate(int from, int to);
    // The child's descriptor `to` is `path` opened with `flags`.
    void open(int to, const char* path, int flags);
    void changeDirectory(const std::filesystem::path& folder);
    // Every descriptor from `lowest` up is closed in the child, whatever its close-on-exec flag.
    void closeFrom(int lowest);
    // The child starts with an empty signal mask and the default action for every signal in `defaults`;
    // `extraFlags` adds spawn flags such as POSIX_SPAWN_SETSID.
    void resetSignals(const sigset_t& defaults, short extraFlags = 0);
    // The child leads a new process group of its own.
    void newProcessGroup();
    // The child leads a new session (and so a new process group) without a controlling terminal.
    void newSession();

    [[nodiscard]] const posix_spawn_file_actions_t* actions() const noexcept { return &m_actions; }
    [[nodiscard]] const posix_spawnattr_t* attributes() const noexcept { return &m_attributes; }

private:
    posix_spawn_file_actions_t m_actions {};
    posix_spawnattr_t m_attributes {};
    short m_flags = 0;

    void addFlags(short flags);
};
