#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vornkit/process/VornChildEnvironment.h"
#include "vornkit/process/VornTerminalAnswers.h"
#include "vornkit/core/VornSecureBuffer.h"

class VornProcessCancellation;

enum class VornOutputStream { standardOutput, standardError };

// Where the child stands among this process's sessions and process groups.
enum class VornProcessGrouping {
    // A process group of its own: a cancellation signals the child and everything it started.
    ownProcessGroup,
    // A session of its own, so it has no controlling terminal (unless `terminal` gives it one).
    newSession,
    // Stays in this process's group, like a shell's foreground job: the terminal's Ctrl-C and Ctrl-\ reach
    // it, while this process ignores SIGINT and SIGQUIT until the child has ended.
    foreground,
};

// Where the child's standard streams go.
enum class VornChildStreams {
    // Standard output and error are pipes drained by the runner; standard input is /dev/null or the request's
    // bytes.
    captured,
    // The child shares this process's standard input, output and error; nothing is captured or streamed.
    inherited,
};

// Everything one run of an external program needs. No shell is involved: `executable` is started directly
// with `arguments` (the program name is not repeated in them).
struct VornProcessRequest {
    // The program; a relative path is taken against the caller's current folder (before any change of folder).
    std::filesystem::path executable;
    std::vector<std::string> arguments;

    // The child's environment is the caller's, minus `environmentRemove`, plus `environmentSet` (a given name
    // replaces the inherited value). The variables withheld through VornChildEnvironment::withhold are never
    // inherited; only `environmentSet` can give them to a child.
    VornEnvironmentOverlay environmentSet;
    std::vector<std::string> environmentRemove;

    // The child's current folder; nothing keeps the caller's.
    std::optional<std::filesystem::path> workingDirectory;

    VornProcessGrouping grouping = VornProcessGrouping::ownProcessGroup;
    VornChildStreams streams = VornChildStreams::captured;
    // With inherited streams: standard input from the null device instead of this process's.
    bool standardInputFromNullDevice = false;
    // Implies a new session.
    std::optional<VornTerminalAnswers> terminal;

    // Bytes written to the child's standard input, which is then closed; nothing gives it /dev/null. The bytes
    // are not copied: they must stay alive and unchanged until `run` returns (a VornSecureBuffer's bytes serve).
    // A child that exits or closes its input early simply does not get the rest.
    std::optional<std::span<const std::uint8_t>> standardInput;

    // With captured streams: once the child itself has exited, its output is read for at most this long more
    // (what it wrote before exiting is read whole); a background process it left holding the pipes is then not
    // waited for. Nothing: the pipes are read to their end.
    std::optional<std::chrono::milliseconds> outputGraceAfterExit;

    // True keeps all standard output; false keeps only its last `VornProcessRunner::tailLimitBytes`.
    bool captureFullStdout = true;

    // Called on the thread that runs the request with each piece of output text as it arrives, naming the
    // stream it came from. A UTF-8 sequence split between two reads is held back until it is whole; invalid
    // bytes arrive as U+FFFD. An exception it throws ends the run: the child is killed and reaped.
    std::function<void(VornOutputStream stream, std::string_view text)> onOutput;

    // Optional; see VornProcessCancellation.
    std::shared_ptr<VornProcessCancellation> cancellation;
    // How long a cancelled child has after SIGTERM before it gets SIGKILL.
    std::chrono::milliseconds terminationGracePeriod {3000};
};
