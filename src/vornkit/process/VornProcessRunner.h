#pragma once

#include <cstddef>

#include "vornkit/process/VornProcessRequest.h"
#include "vornkit/process/VornProcessResult.h"

// Runs one external program to completion on the calling thread.
//
// The child gets only descriptors 0, 1 and 2: standard input is /dev/null or a pipe fed with the request's
// bytes, standard output and error are pipes that are drained while it runs (so a chatty child never blocks),
// and every other descriptor of this process is closed in the child. SIGPIPE and the signal mask are reset
// to their defaults in the child. No shell is involved anywhere.
namespace VornProcessRunner {

inline constexpr std::size_t tailLimitBytes = 32768;

// Blocks until the child has exited and its output pipes are at end of file (a cancelled run stops waiting
// for the pipes once the child itself has exited), then returns its result; a non-zero exit is a result.
// Throws:
// - VornProcessError (case `cancelled`) when the request's cancellation is set before the start (nothing is
//   started) or during the run (the child is terminated and reaped first; its output is discarded);
// - std::system_error with the system's error code when the program cannot be started (missing file, not
//   executable, bad working folder, no pipes): never VornProcessError::binaryNotFound.
[[nodiscard]] VornProcessResult run(const VornProcessRequest& request);

} // namespace VornProcessRunner
