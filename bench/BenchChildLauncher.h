/*
 * Runs programs one at a time through a forked helper process and returns the exit status and
 * resource usage of each. Two pipes join the two processes: run packs a command into one
 * length-prefixed message, serve unpacks it in the helper, spawns the program, waits for it and
 * sends a BenchChildRun back as raw bytes. Call start before run, which returns nothing without a
 * helper; stop, which the destructor also calls, ends the helper. Requests and replies alternate
 * and nothing is locked, so one thread at a time may use a launcher.
 */
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Runs whole programs for a benchmark from a small process forked before the benchmark grows: a child started
// straight from a large benchmark process would report that process's peak memory as its own (the spawn shares
// the memory until exec, and the kernel keeps that peak), so the launcher spawns it and hands back what wait4 saw.
// Standard output goes to /dev/null.
struct BenchChildRun {
    // Stays -1 when nothing could be spawned. Its low seven bits are 0x7f, not the zero of a
    // normal exit, so succeeded is false without a separate flag.
    int status = -1;
    struct rusage usage {};

    [[nodiscard]] bool succeeded() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    // Linux counts ru_maxrss in KiB: 204800 becomes 200 MiB.
    [[nodiscard]] double peakMiB() const { return static_cast<double>(usage.ru_maxrss) / 1024.0; }
    [[nodiscard]] double cpuMilliseconds() const
    {
        // User plus system time: 1 s and 250000 µs give 1000 + 250 = 1250 ms.
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    }
};

class BenchChildLauncher {
public:
    BenchChildLauncher() = default;
    BenchChildLauncher(const BenchChildLauncher&) = delete;
    BenchChildLauncher& operator=(const BenchChildLauncher&) = delete;
    ~BenchChildLauncher() { stop(); }

    // Forks the launcher; call first in main, before anything grows the process.
    void start()
    {
        // Index 0 is the reading end, index 1 the writing end. O_CLOEXEC keeps all four out of the
        // programs the helper spawns.
        int requests[2];
        int replies[2];
        if (::pipe2(requests, O_CLOEXEC) != 0) {
            return;
        }
        if (::pipe2(replies, O_CLOEXEC) != 0) {
            ::close(requests[0]);
            ::close(requests[1]);
            return;
        }
        const pid_t pid = ::fork();
        // The helper must drop its copy of the requests' writing end, or its read would never see
        // end of file and stop would wait for ever. It leaves through _exit, so the parent's exit
        // handlers and static destructors do not run twice.
        if (pid == 0) {
            ::close(requests[1]);
            ::close(replies[0]);
            serve(requests[0], replies[1]);
            ::_exit(0);
        }
        ::close(requests[0]);
        ::close(replies[1]);
        if (pid < 0) {
            ::close(requests[1]);
            ::close(replies[0]);
            return;
        }
        // Set only after both pipes and the fork succeeded, so a non-negative m_pid means both
        // descriptors are open.
        m_pid = pid;
        m_requests = requests[1];
        m_replies = replies[0];
    }

    // `arguments` starts with the program's path; `environment` is the child's whole environment.
    std::optional<BenchChildRun> run(const std::vector<std::string>& arguments,
                                     const std::vector<std::string>& environment)
    {
        // One message: its length, then the arguments, an empty string, the environment, each ending in NUL.
        std::string message;
        for (const std::string& argument : arguments) {
            message += argument;
            message.push_back('\0');
        }
        // The first empty string marks the end of the arguments, so no argument may itself be
        // empty.
        message.push_back('\0');
        for (const std::string& variable : environment) {
            message += variable;
            message.push_back('\0');
        }
        const auto length = static_cast<std::uint32_t>(message.size());
        BenchChildRun result;
        // nullopt means no helper or a broken pipe. A program that failed or could not be spawned
        // still gives a result, so callers check succeeded too.
        if (m_pid < 0 || !writeAll(m_requests, &length, sizeof length) ||
            !writeAll(m_requests, message.data(), message.size()) || !readAll(m_replies, &result, sizeof result)) {
            return std::nullopt;
        }
        return result;
    }

    // The closed request pipe ends the helper's read loop. Closing has to come before waitpid, or
    // each process would wait for the other.
    void stop()
    {
        if (m_pid < 0) {
            return;
        }
        ::close(m_requests);
        ::close(m_replies);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    static bool writeAll(int fd, const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t written = ::write(fd, bytes, size);
            if (written <= 0) {
                return false;
            }
            bytes += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }

    // A pipe may deliver fewer bytes than asked, hence the loop. End of file counts as failure,
    // which is how serve learns that it should finish.
    static bool readAll(int fd, void* data, std::size_t size)
    {
        auto* bytes = static_cast<char*>(data);
        while (size > 0) {
            const ssize_t got = ::read(fd, bytes, size);
            if (got <= 0) {
                return false;
            }
            bytes += got;
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }

    static void serve(int requests, int replies)
    {
        std::uint32_t length = 0;
        while (readAll(requests, &length, sizeof length)) {
            std::string message(length, '\0');
            if (!readAll(requests, message.data(), message.size())) {
                return;
            }
            // These hold pointers into message, not copies, so message must stay unchanged until
            // the spawn is done.
            std::vector<char*> arguments;
            std::vector<char*> environment;
            std::vector<char*>* into = &arguments;
            // For "/bin/a", "version" and "X=1" the message has 20 bytes: strings start at 0 and
            // 7, the empty one at 15 switches to the environment, and "X=1" at 16 ends the walk at
            // 20.
            for (std::size_t at = 0; at < message.size();) {
                char* text = message.data() + at;
                const std::size_t size = std::char_traits<char>::length(text);
                if (size == 0 && into == &arguments) {
                    into = &environment;
                } else {
                    into->push_back(text);
                }
                at += size + 1;
            }
            // posix_spawn needs both arrays to end in a null pointer. It also makes size 1 mean
            // that no program was named.
            arguments.push_back(nullptr);
            environment.push_back(nullptr);

            BenchChildRun result;
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            pid_t child = 0;
            if (arguments.size() > 1 &&
                posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environment.data()) == 0) {
                ::wait4(child, &result.status, 0, &result.usage);
            }
            posix_spawn_file_actions_destroy(&actions);
            if (!writeAll(replies, &result, sizeof result)) {
                return;
            }
        }
    }

    pid_t m_pid = -1;
    int m_requests = -1;
    int m_replies = -1;
};
