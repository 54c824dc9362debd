#pragma once

#include <array>
#include <optional>

#include "vornkit/files/VornFileDescriptor.h"
#include "vornkit/process/VornProcessRequest.h"
#include "vornkit/process/VornSpawnSettings.h"

// A child's standard streams as a request asks for them: a pipe to feed its input, pipes to read its output, or a
// pseudo-terminal to answer its prompts. Construction lays the child's ends into the launch's settings; this
// process's ends close on exec and never take descriptor 0, 1 or 2.
struct VornChildPlumbing {
    // A pseudo-terminal whose other side the child opens by name (after starting its session, so it becomes the
    // child's controlling terminal). Only LF ends a line and no byte is special (no signals, erase, kill, EOF, flow
    // control), so an answer without CR, LF or NUL arrives as typed.
    struct Terminal {
        VornFileDescriptor master;
        std::array<char, 128> slaveName {};

        // Throws std::system_error when the system gives no pseudo-terminal.
        Terminal();
    };

    // Throws std::system_error when a pipe or the terminal cannot be made.
    VornChildPlumbing(const VornProcessRequest& request, VornSpawnSettings& settings);

    bool captured = false;
    bool feedsInput = false;
    VornFileDescriptor inputRead, inputWrite, outputRead, outputWrite, errorRead, errorWrite;
    std::optional<Terminal> terminal;
};
