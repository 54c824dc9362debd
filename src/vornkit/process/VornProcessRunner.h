#pragma once

#include <cstddef>

#include "vornkit/process/VornProcessRequest.h"
#include "vornkit/process/VornProcessResult.h"

// Runs one external program to completion on the calling thread, or starts one detached; the one way this system
// starts programs.
//
// With captured streams (the default) the child gets only descriptors 0, 1 and 2: standard input is /dev/null,
// a pipe fed with the request's bytes, or a private pseudo-terminal; standard output and error are pipes that
// are drained while it runs (so a chatty child never blocks). Every other descriptor of this process is closed
// in the child. The signal mask is emptied and every signal's action reset to its default in the child. No
// shell is involved anywhere.
namespace VornProcessRunner {

inline constexpr std::size_t tailLimitBytes = 32768;
// The most one read of a child's output stream takes in (and hands to the output callback) at a time.
inline constexpr std::size_t readChunkBytes = 65536;

// Blocks until the child has exited and its output pipes are at end of file (a cancelled run stops waiting
// for the pipes once the child itself has exited), then returns its result; a non-zero exit is a result.
// Throws:
// - VornProcessError (case `cancelled`) when the request's cancellation is set before the start (nothing is
//   started) or during the run (the child, and with its own group what it started, is terminated; the child is
//   reaped first; its output is discarded);
// - std::system_error with the system's error code when the program cannot be started (missing file, not
//   executable, bad working folder, no pipes): never VornProcessError::binaryNotFound;
// - std::invalid_argument for a NUL in the program, an argument or the environment, or a terminal answer
//   holding CR, LF or NUL.
[[nodiscard]] VornProcessResult run(const VornProcessRequest& request);

// Starts a program that outlives this call and is not this process's child (no zombie is left when it ends),
// under the same rules as `run`: only descriptors 0, 1 and 2, the withheld variables left out, signals reset.
// It leads a session of its own, with standard input from the null device; standard output and error are this
// process's own with inherited streams, else the null device. Uses the request's program, arguments,
// environment and working folder. Returns once the program has started.
// Throws:
// - std::system_error with the system's error code when the program cannot be started;
// - std::invalid_argument as `run` does, and for a request with input bytes, a terminal, an output callback or
//   a cancellation (nothing could serve them).
void startDetached(const VornProcessRequest& request);

} // namespace VornProcessRunner
