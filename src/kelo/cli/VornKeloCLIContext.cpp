#include "kelo/cli/VornKeloCLIContext.h"

std::int32_t VornKeloCLIContext::fail(std::string_view message, std::int32_t exitCode) const
{
    err << "vornkelo: " << message << '\n' << std::flush;
    return exitCode;
}
