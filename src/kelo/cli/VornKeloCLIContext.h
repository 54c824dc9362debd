#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

#include "kelo/cli/CLIProcessLauncher.h"
#include "kelo/cli/CLIStandardInput.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/core/VornRandomSource.h"
#include "vornkit/core/VornSecureBuffer.h"

// What one invocation works with: its output streams, its standard input, the master password that `main`
// took out of the environment, the child launcher of `run`, the clock, the random source and whether standard
// output is a terminal. The handlers reach the outside world only through this, so they run in-process in tests.
struct VornKeloCLIContext {
    std::ostream& out;
    std::ostream& err;
    CLIStandardInput& input;
    CLIProcessLauncher& launcher;
    // VORNKELO_MASTER_PASSWORD as it was set when the process started; already removed from the environment.
    std::optional<VornSecureBuffer> environmentPassword;
    const VornClock& clock;
    // Salts, nonces, generated passwords and the ids of new records.
    VornRandomSource& random;
    // Standard output is a terminal: values for scripts are then shown with their control characters spelled out.
    bool outputIsTerminal = false;

    // Writes "vornkelo: <message>" and a line feed to `err` and returns `exitCode`. Control characters in the
    // message (a quoted title, query or path) are spelled out, so the line stays one line and inert.
    std::int32_t fail(std::string_view message, std::int32_t exitCode) const;
};
