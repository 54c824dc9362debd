#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Starts the system's ssh tools where the general process runner cannot: in a session of their own (so no
// controlling terminal of ours can be opened to ask for a passphrase), with askpass disabled, and with secrets
// passed through a pipe or a private pseudo-terminal, never through argv or the environment.
namespace SSHToolProcess {

struct Outcome {
    // The exit status, or 128 + the signal number for a child ended by a signal.
    std::int32_t exitCode = 0;
    // Standard error as UTF-8, empty when it was not valid UTF-8; at most its last 32768 bytes.
    std::string standardError;
    // True when the child closed its standard input before taking all of it (EPIPE).
    bool inputCut = false;
};

// Runs `program` with `arguments`, writes `input` to its standard input and closes it, and waits for the exit.
// SIGPIPE is blocked on the writing thread, so a child that goes away early only sets `inputCut`.
// Throws std::system_error when the program cannot be started.
[[nodiscard]] Outcome runWithInput(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                   std::span<const std::uint8_t> input);

// Runs `program` with a new pseudo-terminal as its controlling terminal and standard input, and answers each
// of its first `answers` prompts (output ending in ": ") with `answer` and a line feed. A further prompt ends
// the child. `answer` must hold no CR, LF or NUL (throws std::invalid_argument); the terminal is set so that no
// other byte is special. Throws std::system_error when the program cannot be started.
[[nodiscard]] Outcome runAnsweringPrompts(const std::filesystem::path& program,
                                          const std::vector<std::string>& arguments, std::string_view answer,
                                          int answers);

// True when `path` is a regular file this process may execute.
[[nodiscard]] bool isExecutableFile(const std::filesystem::path& path);

} // namespace SSHToolProcess
