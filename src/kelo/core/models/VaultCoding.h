#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vornkit/core/VornUUID.h"

// Strict readers and canonical writers for the vault's JSON values. Every reader throws VaultDecodingError
// naming the value's path; none converts between types. The date form is ISO 8601 UTC to the whole second,
// UUIDs are written upper-case and read in either case, bytes are padded standard Base64.
namespace VaultCoding {

using Json = nlohmann::json;
using TimePoint = std::chrono::system_clock::time_point;
// A stored date: whole seconds, over every year the date form can write.
using Date = std::chrono::sys_seconds;

[[nodiscard]] std::string keyPath(const std::string& parent, std::string_view key);
[[nodiscard]] std::string indexPath(const std::string& parent, std::size_t index);

// Throws typeMismatch unless the value is an object.
void requireObject(const Json& value, const std::string& path);
// The value of a required key: absent is keyNotFound, null is valueNotFound.
[[nodiscard]] const Json& requireKey(const Json& object, std::string_view key, const std::string& path);
// The value of a key of a lenient record, or nullptr when it is absent or null.
[[nodiscard]] const Json* lenientKey(const Json& object, std::string_view key);

[[nodiscard]] std::string asString(const Json& value, const std::string& path);
[[nodiscard]] bool asBool(const Json& value, const std::string& path);
[[nodiscard]] std::int64_t asInt64(const Json& value, const std::string& path);
[[nodiscard]] const Json& asArray(const Json& value, const std::string& path);
[[nodiscard]] std::vector<std::string> asStringArray(const Json& value, const std::string& path);
[[nodiscard]] VornUUID asUUID(const Json& value, const std::string& path);
[[nodiscard]] Date asDate(const Json& value, const std::string& path);
[[nodiscard]] std::vector<std::uint8_t> asBase64(const Json& value, const std::string& path);

[[nodiscard]] Json fromDate(Date time);
[[nodiscard]] Json fromUUID(const VornUUID& uuid);

// Decodes every element of an array with `decodeElement(json, path)`.
template <typename T, typename Decode>
[[nodiscard]] std::vector<T> asArrayOf(const Json& value, const std::string& path, Decode decodeElement)
{
    const Json& array = asArray(value, path);
    std::vector<T> out;
    out.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        out.push_back(decodeElement(array[i], indexPath(path, i)));
    }
    return out;
}

} // namespace VaultCoding
