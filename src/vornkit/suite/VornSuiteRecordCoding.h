#pragma once

#include <sys/types.h>

#include <chrono>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "vornkit/json/VornJson.h"
#include "vornkit/json/VornJsonFields.h"
#include "vornkit/suite/VornSuiteApp.h"
#include "vornkit/suite/VornSuiteRecordError.h"

// Shared pieces of the suite records' JSON: coding from a field table with faults as VornSuiteRecordError, the
// apps' names, and the freshness rule.
namespace VornSuiteRecordCoding {

using Json = VornJson::Json;
using TimePoint = std::chrono::system_clock::time_point;

// Parses JSON text; every fault (a number too large for a double included) is VornJson::Error.
[[nodiscard]] Json parseJson(std::string_view text);
// Parses one JSON object; anything else is a malformed record.
[[nodiscard]] Json parseObject(std::string_view text);

[[noreturn]] void fail(std::string_view key, std::string_view problem);
// `value` itself when it is a JSON object; anything else is a malformed record.
[[nodiscard]] const Json& requireObject(const Json& value);

// The record as a JSON object; a number JSON cannot spell is VornSuiteRecordError (unencodable) naming its key.
template <class Record, class... Fields>
[[nodiscard]] Json encodeFields(const Record& record, const VornJsonFields::Table<Record, Fields...>& table);
// The record read from a JSON object; a fault is VornSuiteRecordError (malformed) naming the first wrong key.
template <class Record, class... Fields>
[[nodiscard]] Record decodeFields(const Json& value, const VornJsonFields::Table<Record, Fields...>& table);

// A suite record that sits inside another one under a key.
template <class T>
concept NestedRecord = requires(const T& record, const Json& json) {
    { record.toJson() } -> std::same_as<Json>;
    { T::fromJson(json) } -> std::same_as<T>;
};

// `value` held in low...high; not-a-number gives `low`.
[[nodiscard]] double clampOrLow(double value, double low, double high);

// True when the process exists (signal 0 succeeds or is refused with EPERM) and its id is above 0.
[[nodiscard]] bool isPIDAlive(pid_t pid);
// |timestamp - now| <= maxAgeSeconds (false for a not-a-number age) and the sender is alive.
[[nodiscard]] bool isFresh(TimePoint timestamp, std::int32_t senderPID, TimePoint now, double maxAgeSeconds);
// |timestamp - now| in seconds.
[[nodiscard]] double distanceSeconds(TimePoint a, TimePoint b);

} // namespace VornSuiteRecordCoding

namespace VornJsonFields {

// A nested record's faults name the outer key first: "offloadProgress.livePressure".
template <VornSuiteRecordCoding::NestedRecord T>
struct Codec<T> {
    static Json write(const T& record, std::string_view key)
    {
        try {
            return record.toJson();
        } catch (const VornSuiteRecordError& e) {
            throw VornJson::Error(std::string(key) + "." + e.key(), e.problem());
        }
    }
    static T read(const Json& value, std::string_view key)
    {
        try {
            return T::fromJson(value);
        } catch (const VornSuiteRecordError& e) {
            throw VornJson::Error(std::string(key) + "." + e.key(), e.problem());
        }
    }
};

template <>
struct Codec<VornSuiteApp> {
    static Json write(VornSuiteApp app, std::string_view) { return std::string(VornSuiteApps::rawValue(app)); }
    static VornSuiteApp read(const Json& value, std::string_view key)
    {
        const auto app = VornSuiteApps::fromRaw(VornJson::asString(value, key));
        if (!app) {
            throw VornJson::Error(std::string(key), "unknown app");
        }
        return *app;
    }
};

} // namespace VornJsonFields

template <class Record, class... Fields>
VornJson::Json VornSuiteRecordCoding::encodeFields(const Record& record,
                                                   const VornJsonFields::Table<Record, Fields...>& table)
{
    try {
        return VornJsonFields::write(record, table);
    } catch (const VornJson::Error& e) {
        throw VornSuiteRecordError(VornSuiteRecordError::Case::unencodable, e.key(), e.problem());
    }
}

template <class Record, class... Fields>
Record VornSuiteRecordCoding::decodeFields(const Json& value, const VornJsonFields::Table<Record, Fields...>& table)
{
    const Json& object = requireObject(value);
    try {
        return VornJsonFields::read(object, table);
    } catch (const VornJson::Error& e) {
        fail(e.key(), e.problem());
    }
}
