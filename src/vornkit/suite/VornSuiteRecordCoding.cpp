#include "vornkit/suite/VornSuiteRecordCoding.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#include "vornkit/core/VornISO8601.h"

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

TimePoint requireDate(const Json& object, std::string_view key)
{
    const std::string text = strictly({}, [&] { return VornJson::requireString(object, key); });
    const auto time = VornISO8601::tryParseTimePoint(text);
    if (!time) {
        fail(key, "not an ISO 8601 date between 1678 and 2262");
    }
    return *time;
}

bool requireBool(const Json& object, std::string_view key)
{
    return strictly({}, [&] { return VornJson::requireBool(object, key); });
}

std::int64_t requireInt64(const Json& object, std::string_view key)
{
    return strictly({}, [&] { return VornJson::requireInt64(object, key); });
}

double requireDouble(const Json& object, std::string_view key)
{
    return strictly({}, [&] { return VornJson::requireDouble(object, key); });
}

std::string requireString(const Json& object, std::string_view key)
{
    return strictly({}, [&] { return VornJson::requireString(object, key); });
}

bool boolOr(const Json& object, std::string_view key, bool fallback)
{
    return strictly({}, [&] { return VornJson::optionalBool(object, key).value_or(fallback); });
}

std::int64_t int64Or(const Json& object, std::string_view key, std::int64_t fallback)
{
    return strictly({}, [&] { return VornJson::optionalInt64(object, key).value_or(fallback); });
}

std::optional<std::string> optionalString(const Json& object, std::string_view key)
{
    return strictly({}, [&] { return VornJson::optionalString(object, key); });
}

std::int32_t requireInt32(const Json& object, std::string_view key)
{
    return strictly({}, [&] { return static_cast<std::int32_t>(VornJson::requireInt(object, key)); });
}

std::optional<std::int32_t> optionalInt32(const Json& object, std::string_view key)
{
    return strictly({}, [&] { return VornJson::optionalInt(object, key); });
}

std::vector<std::int32_t> requireInt32Array(const Json& object, std::string_view key)
{
    const Json& array = strictly({}, [&]() -> const Json& { return VornJson::requireArray(object, key); });
    std::vector<std::int32_t> out;
    out.reserve(array.size());
    for (const Json& element : array) {
        const std::int64_t n = strictly({}, [&] { return VornJson::asInt64(element, key); });
        if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max()) {
            fail(key, "number out of range");
        }
        out.push_back(static_cast<std::int32_t>(n));
    }
    return out;
}

std::vector<std::string> requireStringArray(const Json& object, std::string_view key)
{
    return strictly({}, [&] { return VornJson::requireStringArray(object, key); });
}

const Json& requireObjectValue(const Json& object, std::string_view key)
{
    const Json& value = strictly({}, [&]() -> const Json& { return VornJson::require(object, key); });
    if (!value.is_object()) {
        fail(key, "not an object");
    }
    return value;
}

std::string dateText(TimePoint time)
{
    return VornISO8601::format(time);
}

Json finite(double value, std::string_view key)
{
    if (!std::isfinite(value)) {
        throw VornSuiteRecordError(VornSuiteRecordError::Case::unencodable, std::string(key), "not a finite number");
    }
    return Json(value);
}

double clampOrLow(double value, double low, double high)
{
    if (std::isnan(value)) {
        return low;
    }
    return std::min(std::max(value, low), high);
}

bool isPIDAlive(pid_t pid)
{
    if (pid <= 0) {
        return false;
    }
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

double distanceSeconds(TimePoint a, TimePoint b)
{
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
