#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "vornkit/process/VornChildEnvironment.h"

// Starts `run`'s child with the tool's own standard output and error, waits for it and gives its status.
// Tests substitute a recorder.
class CLIProcessLauncher {
public:
    struct Request {
        std::filesystem::path executable;
        // The whole argument vector, argv[0] included.
        std::vector<std::string> arguments;
        // Laid over the tool's own environment, whose withheld variables the child never inherits.
        VornEnvironmentOverlay environment;
        // Standard input from the null device instead of the tool's own.
        bool standardInputFromNullDevice = false;
    };

    virtual ~CLIProcessLauncher() = default;

    // The child's exit status, or 128 + the signal that ended it. Throws std::system_error when the program
    // cannot be started.
    [[nodiscard]] virtual std::int32_t run(const Request& request) = 0;
};
