#pragma once

#include <ctime>
#include <fstream>
#include <string>

// The process figures the import benchmarks report.
namespace ImportBenchProcess {

// VmHWM from /proc/self/status, in MB.
inline double peakResidentMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

// Sets the peak back to what is resident now, so the next reading is the import's own high point.
inline void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Processor time of `clock` (CLOCK_THREAD_CPUTIME_ID or CLOCK_PROCESS_CPUTIME_ID), in milliseconds.
inline double cpuMilliseconds(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace ImportBenchProcess
