#include "vornkit/security/VornProcessHardening.h"

#include <sys/prctl.h>

namespace VornProcessHardening {

bool forbidCoreDumpsAndTracing() noexcept
{
    // Not dumpable also keeps ptrace and /proc/<pid>/mem from other processes of this user; the core limit still
    // holds where the system is set to dump even such processes (fs.suid_dumpable 2) into a file.
    const bool notDumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    const rlimit noCore {0, 0};
    const bool noCoreFile = ::setrlimit(RLIMIT_CORE, &noCore) == 0;
    return notDumpable && noCoreFile;
}

State current() noexcept
{
    State state;
    state.dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0;
    rlimit limit {};
    if (::getrlimit(RLIMIT_CORE, &limit) == 0) {
        state.coreSoftLimit = limit.rlim_cur;
        state.coreHardLimit = limit.rlim_max;
    }
    return state;
}

} // namespace VornProcessHardening
