#pragma once

#include <memory>
#include <string>

class VornAppLogger;

// Writes the launch line of an application. Kept free of Qt headers: Qt's `emit` macro clashes with the log sink.
namespace VornLaunchLog {

// Without a logger, the shared logger of `appName`.
void write(const std::shared_ptr<VornAppLogger>& logger, const std::string& appName, const std::string& message);

} // namespace VornLaunchLog
