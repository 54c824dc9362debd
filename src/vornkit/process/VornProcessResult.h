#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The outcome of one finished run. A non-zero exit is a normal result, not an error.
struct VornProcessResult {
    // The child's exit status; a child ended by a signal reports 128 + the signal number, as shells do.
    std::int32_t exitCode = 0;
    // All standard output when the request asked for it, else its last `VornProcessRunner::tailLimitBytes`.
    std::vector<std::uint8_t> standardOutput;
    // The last `VornProcessRunner::tailLimitBytes` of standard error, always bounded.
    std::vector<std::uint8_t> standardError;

    // The bytes as UTF-8 text; each invalid sequence becomes U+FFFD, the rest is kept.
    [[nodiscard]] std::string stdoutString() const;
    [[nodiscard]] std::string stderrString() const;

    bool operator==(const VornProcessResult&) const = default;
};
