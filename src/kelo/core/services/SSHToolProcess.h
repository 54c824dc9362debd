#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Starts the system's ssh tools through the process runner: in a session of their own (so no controlling
// terminal of ours can be opened to ask for a passphrase), with askpass disabled and no display, and with
// secrets passed through a pipe or a private pseudo-terminal, never through argv or the environment.
namespace SSHToolProcess {

struct Outcome {
    // The exit status, or 128 + the signal number for a child ended by a signal.
    std::int32_t exitCode = 0;
    // Standard error as UTF-8, empty when it was not valid UTF-8; at most its last 32768 bytes.
    std::string standardError;
    // Standard output as UTF-8 (an invalid sequence becomes U+FFFD).
    std::string standardOutput;
};

// Runs `program` with `arguments`, writes `input` to its standard input and closes it, and waits for the exit.
// A child that goes away before taking all of it is not an error; its exit status tells why.
// Throws SSHAndEnvError::launchFailed, with the system's reason, when the program cannot be started.
[[nodiscard]] Outcome runWithInput(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                   std::span<const std::uint8_t> input);

// Runs `program` with a new pseudo-terminal as its controlling terminal and standard input, and answers each
// of its first `answers` prompts (output ending in ": ") with `answer` and a line feed. A further prompt ends
// the child. `answer` must hold no CR, LF or NUL (throws std::invalid_argument); the terminal is set so that no
// other byte is special. Throws SSHAndEnvError::launchFailed when the program cannot be started.
[[nodiscard]] Outcome runAnsweringPrompts(const std::filesystem::path& program,
                                          const std::vector<std::string>& arguments, std::string_view answer,
                                          int answers);

// Runs `program` with `arguments` and standard input from /dev/null; errors as above.
[[nodiscard]] Outcome run(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// True when `path` is a regular file this process may execute.
[[nodiscard]] bool isExecutableFile(const std::filesystem::path& path);

} // namespace SSHToolProcess
