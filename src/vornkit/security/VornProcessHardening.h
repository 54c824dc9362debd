#pragma once

#include <sys/resource.h>

// What a program holding an unlocked vault does first: a crash writes no core file, and no other process of the
// same user may attach to it or read its memory (PR_SET_DUMPABLE 0, RLIMIT_CORE 0 soft and hard). Both survive
// fork; the core limit is inherited across exec as well, so programs started from here write no core either.
namespace VornProcessHardening {

// Returns false when the system refused either step (the other is still applied).
bool forbidCoreDumpsAndTracing() noexcept;

// This process's state as the kernel reports it, for tests and diagnostics.
struct State {
    bool dumpable = true;
    rlim_t coreSoftLimit = RLIM_INFINITY;
    rlim_t coreHardLimit = RLIM_INFINITY;
};
[[nodiscard]] State current() noexcept;

} // namespace VornProcessHardening
