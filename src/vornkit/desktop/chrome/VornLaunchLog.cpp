/*
 * Logs at info level under "lifecycle", looking up the shared logger by name only when the given
 * pointer is null.
 */
#include "vornkit/desktop/chrome/VornLaunchLog.h"

#include "vornkit/logging/VornAppLogger.h"

namespace VornLaunchLog {

void write(const std::shared_ptr<VornAppLogger>& logger, const std::string& appName, const std::string& message)
{
    const std::shared_ptr<VornAppLogger> target = logger ? logger : VornAppLogger::shared(appName);
    target->log(VornLogLevel::info, "lifecycle", message);
}

} // namespace VornLaunchLog
