/*
 * Translates a launch request into one for the process runner and returns its exit code; arguments
 * {"tool", "-v"} pass on just "-v", and an empty list stays empty.
 */
#include "kelo/cli/CLIPosixSpawnLauncher.h"

#include "vornkit/process/VornProcessRunner.h"

std::int32_t CLIPosixSpawnLauncher::run(const Request& request)
{
    VornProcessRequest child;
    child.executable = request.executable;
    // The runner names the program itself; argv[0] is always the program's path here.
    child.arguments.assign(request.arguments.begin() + (request.arguments.empty() ? 0 : 1), request.arguments.end());
    // Only the overlay's entries are copied here, not the tool's whole environment.
    for (const auto& [name, value] : request.environment.values()) {
        child.environmentSet.set(name, value.view());
    }
    child.grouping = VornProcessGrouping::foreground;
    child.streams = VornChildStreams::inherited;
    child.standardInputFromNullDevice = request.standardInputFromNullDevice;
    return VornProcessRunner::run(child).exitCode;
}
