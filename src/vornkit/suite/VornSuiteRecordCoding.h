#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "vornkit/json/VornJson.h"

// Shared pieces of the suite records' JSON: strict field readers that fail with VornSuiteRecordError, dates
// in whole seconds and the freshness rule.
namespace VornSuiteRecordCoding {

using Json = VornJson::Json;
using TimePoint = std::chrono::system_clock::time_point;

// Parses JSON text; every fault (a number too large for a double included) is VornJson::Error.
[[nodiscard]] Json parseJson(std::string_view text);
// Parses one JSON object; anything else is a malformed record.
[[nodiscard]] Json parseObject(std::string_view text);

// Runs `read` and turns the strict reader's errors into VornSuiteRecordError naming `context` + key.
template <class Read>
auto strictly(std::string_view context, Read&& read) -> decltype(read());

[[noreturn]] void fail(std::string_view key, std::string_view problem);
// `value` itself when it is a JSON object; anything else is a malformed record.
[[nodiscard]] const Json& requireObject(const Json& value);

[[nodiscard]] TimePoint requireDate(const Json& object, std::string_view key);
[[nodiscard]] bool requireBool(const Json& object, std::string_view key);
[[nodiscard]] std::int64_t requireInt64(const Json& object, std::string_view key);
[[nodiscard]] double requireDouble(const Json& object, std::string_view key);
[[nodiscard]] std::string requireString(const Json& object, std::string_view key);
// Lenient readers for records that tolerate older writers: a missing or null key takes `fallback` (or
// nothing); a value of the wrong type is still a malformed record.
[[nodiscard]] bool boolOr(const Json& object, std::string_view key, bool fallback);
[[nodiscard]] std::int64_t int64Or(const Json& object, std::string_view key, std::int64_t fallback);
[[nodiscard]] std::optional<std::string> optionalString(const Json& object, std::string_view key);
[[nodiscard]] std::int32_t requireInt32(const Json& object, std::string_view key);
[[nodiscard]] std::optional<std::int32_t> optionalInt32(const Json& object, std::string_view key);
[[nodiscard]] std::vector<std::int32_t> requireInt32Array(const Json& object, std::string_view key);
[[nodiscard]] std::vector<std::string> requireStringArray(const Json& object, std::string_view key);
[[nodiscard]] const Json& requireObjectValue(const Json& object, std::string_view key);

[[nodiscard]] std::string dateText(TimePoint time);
// A finite double as a JSON number; a non-finite one makes the record unencodable under `key`.
[[nodiscard]] Json finite(double value, std::string_view key);

// Puts `value` under `key` when there is one (a double must be finite).
template <class T>
void putOptional(Json& object, const char* key, const std::optional<T>& value);
// `value` held in low...high; not-a-number gives `low`.
[[nodiscard]] double clampOrLow(double value, double low, double high);

// True when the process exists (signal 0 succeeds or is refused with EPERM) and its id is above 0.
[[nodiscard]] bool isPIDAlive(pid_t pid);
// |timestamp - now| <= maxAgeSeconds (false for a not-a-number age) and the sender is alive.
[[nodiscard]] bool isFresh(TimePoint timestamp, std::int32_t senderPID, TimePoint now, double maxAgeSeconds);
// |timestamp - now| in seconds.
[[nodiscard]] double distanceSeconds(TimePoint a, TimePoint b);


} // namespace VornSuiteRecordCoding

#include "vornkit/suite/VornSuiteRecordError.h"

template <class Read>
auto VornSuiteRecordCoding::strictly(std::string_view context, Read&& read) -> decltype(read())
{
    try {
        return read();
    } catch (const VornJson::Error& e) {
        throw VornSuiteRecordError(VornSuiteRecordError::Case::malformed,
                                   context.empty() ? e.key() : std::string(context) + "." + e.key(), e.problem());
    }
}

template <class T>
void VornSuiteRecordCoding::putOptional(Json& object, const char* key, const std::optional<T>& value)
{
    if (value) {
        if constexpr (std::is_same_v<T, double>) {
            object[key] = finite(*value, key);
        } else {
            object[key] = *value;
        }
    }
}
