/*
 * Turns JSON text into checked values and decides whether a record's sender still counts as live.
 * parseObject reports parse faults as a malformed record, while parseJson lets VornJson::Error
 * through to callers that catch it themselves. isFresh joins the time distance with the process
 * probe.
 */
#include "vornkit/suite/VornSuiteRecordCoding.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace VornSuiteRecordCoding {

void fail(std::string_view key, std::string_view problem)
{
    throw VornSuiteRecordError(VornSuiteRecordError::Case::malformed, std::string(key), std::string(problem));
}

const Json& requireObject(const Json& value)
{
    if (!value.is_object()) {
        fail("", "not a JSON object");
    }
    return value;
}

Json parseJson(std::string_view text)
{
    try {
        return VornJson::parse(text);
    } catch (const nlohmann::json::out_of_range&) {
        // The strict parser lets an overflowing number ("1E999") through as this; it is bad input all the same.
        throw VornJson::Error("", "number out of range");
    }
}

Json parseObject(std::string_view text)
{
    Json value;
    try {
        value = parseJson(text);
    } catch (const VornJson::Error& e) {
        fail("", e.problem());
    }
    if (!value.is_object()) {
        fail("", "not a JSON object");
    }
    return value;
}

double clampOrLow(double value, double low, double high)
{
    // Comparisons with NaN are false, so max and min would hand it back unchanged.
    if (std::isnan(value)) {
        return low;
    }
    return std::min(std::max(value, low), high);
}

bool isPIDAlive(pid_t pid)
{
    // kill takes 0 and negative ids as process groups, not as one sender.
    if (pid <= 0) {
        return false;
    }
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

double distanceSeconds(TimePoint a, TimePoint b)
{
    // The sign is dropped, so a timestamp 5 s ahead of now counts as 5 s old.
    return std::fabs(std::chrono::duration<double>(a - b).count());
}

bool isFresh(TimePoint timestamp, std::int32_t senderPID, TimePoint now, double maxAgeSeconds)
{
    const double age = distanceSeconds(timestamp, now);
    if (!(age <= maxAgeSeconds)) {
        return false;
    }
    return isPIDAlive(senderPID);
}

} // namespace VornSuiteRecordCoding
