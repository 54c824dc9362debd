#pragma once

#include <chrono>
#include <string>

// The "yyyyMMdd-HHmmss" stamp put in the names of backup and set-aside files, so that such names sort by time.
namespace FileNameTimestamp {

// In the machine's local time zone, as a user reads the backups folder.
[[nodiscard]] std::string local(std::chrono::system_clock::time_point time);
// In UTC.
[[nodiscard]] std::string utc(std::chrono::system_clock::time_point time);

} // namespace FileNameTimestamp
