#pragma once

#include <cstdint>
#include <string>

#include "vornkit/suite/VornSuiteCommandTransport.h"

// The outcome of sending one command, with a one-line summary for the user.
struct VornSuiteCommandResult {
    bool succeeded = false;
    std::int32_t exitCode = 1;
    std::string stdoutText;
    std::string stderrText;
    VornSuiteCommandTransport transport;
    std::string summary;

    bool operator==(const VornSuiteCommandResult&) const = default;
};
