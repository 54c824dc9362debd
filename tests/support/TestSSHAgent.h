/*
 * Runs ssh-agent as a child process, waits for its socket to appear, and stops and reaps the child
 * on destruction.
 */
#pragma once

#include <chrono>
#include <filesystem>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// A private ssh-agent on a socket in the test's folder, stopped at the end.
class TestSSHAgent {
public:
    explicit TestSSHAgent(const std::filesystem::path& socket) : m_socket(socket)
    {
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execl("/usr/bin/ssh-agent", "ssh-agent", "-D", "-a", socket.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Gives up after 500 waits of 10 ms, about five seconds; ready() is false while the socket
        // is absent.
        for (int i = 0; i < 500 && !std::filesystem::exists(socket); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~TestSSHAgent()
    {
        // A failed fork leaves -1, and kill with -1 would signal every process this user may
        // signal.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    TestSSHAgent(const TestSSHAgent&) = delete;
    TestSSHAgent& operator=(const TestSSHAgent&) = delete;
    [[nodiscard]] bool ready() const { return m_pid > 0 && std::filesystem::exists(m_socket); }

private:
    std::filesystem::path m_socket;
    pid_t m_pid = -1;
};
