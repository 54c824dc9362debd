/*
 * Reports a failure on the error stream and passes its exit code through.
 */
#include "kelo/cli/VornKeloCLIContext.h"

#include "kelo/cli/CLIText.h"

std::int32_t VornKeloCLIContext::fail(std::string_view message, std::int32_t exitCode) const
{
    err << "vornkelo: " << CLIText::visibleLine(message) << '\n' << std::flush;
    return exitCode;
}
