#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class VornProcessCancellation;

// Everything one run of an external program needs. No shell is involved: `executable` is started directly
// with `arguments` (the program name is not repeated in them).
struct VornProcessRequest {
    // The program; a relative path is taken against the caller's current folder (before any change of folder).
    std::filesystem::path executable;
    std::vector<std::string> arguments;

    // The child's environment is the caller's, minus `environmentRemove`, plus `environmentSet` (a given name
    // replaces the inherited value). VORNKELO_MASTER_PASSWORD is never inherited; only `environmentSet` can
    // give it to a child.
    std::map<std::string, std::string> environmentSet;
    std::vector<std::string> environmentRemove;

    // The child's current folder; nothing keeps the caller's.
    std::optional<std::filesystem::path> workingDirectory;

    // Bytes written to the child's standard input, which is then closed; nothing gives it /dev/null. The bytes
    // are not copied: they must stay alive and unchanged until `run` returns (a VornSecureBuffer's bytes serve).
    // A child that exits or closes its input early simply does not get the rest.
    std::optional<std::span<const std::uint8_t>> standardInput;

    // True keeps all standard output; false keeps only its last `VornProcessRunner::tailLimitBytes`.
    bool captureFullStdout = true;

    // Called on the thread that runs the request with each piece of output text, standard output and standard
    // error alike, as it arrives. A UTF-8 sequence split between two reads is held back until it is whole;
    // invalid bytes arrive as U+FFFD. An exception it throws ends the run: the child is killed and reaped.
    std::function<void(std::string_view text)> onOutput;

    // Optional; see VornProcessCancellation.
    std::shared_ptr<VornProcessCancellation> cancellation;
    // How long a cancelled child has after SIGTERM before it gets SIGKILL.
    std::chrono::milliseconds terminationGracePeriod {3000};
};
