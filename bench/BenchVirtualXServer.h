#pragma once

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// A virtual X server (Xvfb, which scripts/install-deps installs) of a benchmark's own: the studio's figures include
// the window system's share of the work (events from the server, every paint sent to it, windows made and
// destroyed), as on a desktop. The server picks a free display itself and reports it. No window manager runs on it.
class BenchVirtualXServer {
public:
    BenchVirtualXServer()
    {
        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0)
            return;
        constexpr int reportFd = 5;
        std::vector<std::string> arguments {"Xvfb",     "-displayfd", std::to_string(reportFd), "-screen", "0",
                                            "1600x1000x24", "-nolisten", "tcp", "-noreset"};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, report[1], reportFd);
        if (::posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(report[1]);
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        pollfd ready {report[0], POLLIN, 0};
        while (m_pid > 0 && std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            char buffer[16];
            const ssize_t got = ::read(report[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            number.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(report[0]);
        if (!number.empty() && number.find_first_not_of("0123456789\n") == std::string::npos)
            m_display = ":" + number.substr(0, number.find('\n'));
        else
            stop();
    }
    ~BenchVirtualXServer() { stop(); }
    BenchVirtualXServer(const BenchVirtualXServer&) = delete;
    BenchVirtualXServer& operator=(const BenchVirtualXServer&) = delete;

    // Empty when the server did not start.
    [[nodiscard]] const std::string& display() const { return m_display; }
    [[nodiscard]] pid_t pid() const { return m_pid; }

    void stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    std::string m_display;
};
