#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "BenchClocks.h"

// Hears, from a thread of its own, when a file is next renamed into place in its folder, so a save's file is known
// to be complete however busy the writing process is. The time is the watcher's wake-up, a little after the rename.
class BenchFolderRenameWatch {
public:
    explicit BenchFolderRenameWatch(const std::filesystem::path& file) : m_name(file.filename().string())
    {
        m_fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (m_fd >= 0 && ::inotify_add_watch(m_fd, file.parent_path().c_str(), IN_MOVED_TO) >= 0)
            m_thread = std::thread([this] { watch(); });
    }
    ~BenchFolderRenameWatch()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    BenchFolderRenameWatch(const BenchFolderRenameWatch&) = delete;
    BenchFolderRenameWatch& operator=(const BenchFolderRenameWatch&) = delete;

    // Wall time the first rename was heard, or a negative number when none was.
    double heardAtMs() const { return m_heardAt.load(); }
    bool heard() const { return m_heardAt.load() >= 0; }

private:
    void watch()
    {
        alignas(inotify_event) char buffer[4096];
        while (!m_stop.load()) {
            pollfd ready {m_fd, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0)
                continue;
            const double now = BenchClocks::wallMilliseconds();
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            for (ssize_t at = 0; got > 0 && at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 && m_name == event->name &&
                    m_heardAt.load() < 0)
                    m_heardAt = now;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    std::string m_name;
    int m_fd = -1;
    std::atomic<bool> m_stop {false};
    std::atomic<double> m_heardAt {-1};
    std::thread m_thread;
};
