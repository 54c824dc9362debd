#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <time.h>

// The clocks and memory figures the item list and studio benchmarks read, in milliseconds and megabytes: the
// calling thread's CPU time (the GUI thread's share), the whole process's, and wall time.
namespace BenchClocks {

inline double cpuMilliseconds(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}
inline double threadCPUMilliseconds() { return cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID); }
inline double processCPUMilliseconds() { return cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID); }
inline double wallMilliseconds()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A field of /proc/self/status ("VmRSS", "RssAnon", "RssFile"), in megabytes.
inline double statusMegabytes(const char* field)
{
    double kilobytes = 0;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::size_t length = std::strlen(field);
        while (std::fgets(line, sizeof line, status) != nullptr) {
            if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
                kilobytes = std::strtod(line + length + 1, nullptr);
                break;
            }
        }
        std::fclose(status);
    }
    return kilobytes / 1024.0;
}

} // namespace BenchClocks
