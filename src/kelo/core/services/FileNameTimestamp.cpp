/*
 * Turns a point in time into a stamp of zero-padded fields, largest unit first. Both entry points
 * break the time down, in local time or UTC, and share one formatter.
 */
#include "kelo/core/services/FileNameTimestamp.h"

#include <algorithm>
#include <charconv>
#include <ctime>

namespace {

void appendPadded(std::string& out, int value, int width)
{
    // Sixteen characters hold any 32-bit int with its sign, so the conversion cannot run out of
    // room.
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const auto length = static_cast<int>(result.ptr - buffer);
    // 7 at width 2 becomes "07"; a longer number is kept whole.
    out.append(static_cast<std::size_t>(std::max(0, width - length)), '0');
    out.append(buffer, result.ptr);
}

std::string formatBrokenDown(const std::tm& time)
{
    std::string stamp;
    // tm_year counts from 1900 and tm_mon from 0: 124 and 0 give "202401".
    appendPadded(stamp, time.tm_year + 1900, 4);
    appendPadded(stamp, time.tm_mon + 1, 2);
    appendPadded(stamp, time.tm_mday, 2);
    stamp += '-';
    appendPadded(stamp, time.tm_hour, 2);
    appendPadded(stamp, time.tm_min, 2);
    appendPadded(stamp, time.tm_sec, 2);
    return stamp;
}

} // namespace

namespace FileNameTimestamp {

// localtime_r is not required to read the TZ setting itself, hence the tzset call before it.
std::string local(std::chrono::system_clock::time_point time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    ::tzset();
    std::tm broken{};
    ::localtime_r(&seconds, &broken);
    return formatBrokenDown(broken);
}

std::string utc(std::chrono::system_clock::time_point time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm broken{};
    ::gmtime_r(&seconds, &broken);
    return formatBrokenDown(broken);
}

} // namespace FileNameTimestamp
