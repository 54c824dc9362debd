/*
 * Turns a wait status into one number: exit 3 gives 3, death by signal 9 gives 137.
 */
#include "vornkit/process/VornWaitStatus.h"

#include <sys/wait.h>

namespace VornWaitStatus {

std::int32_t exitCode(int status) noexcept
{
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return status;
}

} // namespace VornWaitStatus
