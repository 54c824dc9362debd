#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The outcome of one command run with an env bundle injected; every output text is already redacted.
struct EnvCommandRunResult {
    std::int32_t exitCode = 0;
    // The child's standard output: its last SSHKeyAndEnvService::maxStdoutBytes (or the limit the run was given).
    std::string stdoutRedacted;
    // Standard output bytes left out at the front to keep it bounded.
    std::size_t droppedStdoutBytes = 0;
    // The last 32768 bytes of the child's standard error.
    std::string stderrRedacted;
    // Wall-clock seconds from just before the start to the end of the run.
    double durationSeconds = 0;
    // The number of entries passed in, skipped ones included.
    std::size_t injectedKeyCount = 0;

    bool operator==(const EnvCommandRunResult&) const = default;
};
