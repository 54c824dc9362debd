#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "vornkit/core/VornISO8601.h"
#include "vornkit/json/VornJson.h"

// A record's JSON coding from one table of its fields, each a key and a member:
//   const auto fields = VornJsonFields::table<Budget>("app budget",
//       VornJsonFields::field("app", &Budget::app),                  // required
//       VornJsonFields::field("daily_ratio", &Budget::dailyRatio),   // std::optional: may be absent or null
//       VornJsonFields::field("near_limit", &Budget::nearLimit, false)); // absent or null reads as the fallback
// `write` puts every member under its key (an empty optional is left out); `read` takes the keys in the table's
// order, so the first bad one in that order is the one reported. Every fault is VornJson::Error naming the key;
// unknown keys are ignored. How one value is written and read is `Codec<T>`; a type of its own (an enumeration,
// an identifier) gets a specialisation beside it, and a type with nlohmann's to_json/from_json (a nested record)
// needs none: its faults name its own keys.
namespace VornJsonFields {

using Json = VornJson::Json;

template <typename T>
struct Codec {
    static Json write(const T& value, std::string_view) { return Json(value); }
    static T read(const Json& value, std::string_view) { return value.template get<T>(); }
};

template <>
struct Codec<std::string> {
    static Json write(const std::string& value, std::string_view) { return value; }
    static std::string read(const Json& value, std::string_view key) { return VornJson::asString(value, key); }
};

template <>
struct Codec<bool> {
    static Json write(bool value, std::string_view) { return value; }
    static bool read(const Json& value, std::string_view key) { return VornJson::asBool(value, key); }
};

template <>
struct Codec<std::int64_t> {
    static Json write(std::int64_t value, std::string_view) { return value; }
    static std::int64_t read(const Json& value, std::string_view key) { return VornJson::asInt64(value, key); }
};

template <>
struct Codec<std::int32_t> {
    static Json write(std::int32_t value, std::string_view) { return value; }
    static std::int32_t read(const Json& value, std::string_view key) { return VornJson::asInt(value, key); }
};

template <>
struct Codec<std::uint32_t> {
    static Json write(std::uint32_t value, std::string_view) { return value; }
    static std::uint32_t read(const Json& value, std::string_view key)
    {
        const std::int64_t n = VornJson::asInt64(value, key);
        if (n < 0 || n > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())) {
            throw VornJson::Error(std::string(key), "number out of range");
        }
        return static_cast<std::uint32_t>(n);
    }
};

template <>
struct Codec<std::uint64_t> {
    static Json write(std::uint64_t value, std::string_view) { return value; }
    static std::uint64_t read(const Json& value, std::string_view key)
    {
        // Parsed text keeps every non-negative integer as unsigned; a value built in code may hold it signed. A
        // whole float is read as the signed readers read it; a fraction, a sign or another type is refused.
        if ((value.is_number_integer() && !value.is_number_unsigned()) || value.is_number_float()) {
            const std::int64_t n = VornJson::asInt64(value, key);
            if (n < 0) {
                throw VornJson::Error(std::string(key), "expected an unsigned 64-bit integer");
            }
            return static_cast<std::uint64_t>(n);
        }
        if (!value.is_number_unsigned()) {
            throw VornJson::Error(std::string(key), "expected an unsigned 64-bit integer");
        }
        return value.get<std::uint64_t>();
    }
};

// Not-a-number and infinities have no JSON spelling (the library would write null), so they are refused.
template <>
struct Codec<double> {
    static Json write(double value, std::string_view key) { return VornJson::finiteNumber(value, key); }
    static double read(const Json& value, std::string_view key) { return VornJson::asDouble(value, key); }
};

template <>
struct Codec<float> {
    static Json write(float value, std::string_view key) { return Codec<double>::write(value, key); }
    static float read(const Json& value, std::string_view key)
    {
        return static_cast<float>(Codec<double>::read(value, key));
    }
};

// ISO 8601 text to the whole second in UTC.
template <>
struct Codec<std::chrono::system_clock::time_point> {
    static Json write(std::chrono::system_clock::time_point value, std::string_view)
    {
        return VornISO8601::format(value);
    }
    static std::chrono::system_clock::time_point read(const Json& value, std::string_view key)
    {
        const auto time = VornISO8601::tryParseTimePoint(VornJson::asString(value, key));
        if (!time) {
            throw VornJson::Error(std::string(key), "not an ISO 8601 date between 1678 and 2262");
        }
        return *time;
    }
};

// A path as its text.
template <>
struct Codec<std::filesystem::path> {
    static Json write(const std::filesystem::path& value, std::string_view) { return value.string(); }
    static std::filesystem::path read(const Json& value, std::string_view key)
    {
        return VornJson::asString(value, key);
    }
};

// An element's fault names the array's key.
template <typename T>
struct Codec<std::vector<T>> {
    static Json write(const std::vector<T>& values, std::string_view key)
    {
        Json array = Json::array();
        for (const T& value : values) {
            array.push_back(Codec<T>::write(value, key));
        }
        return array;
    }
    static std::vector<T> read(const Json& value, std::string_view key)
    {
        VornJson::requireArrayValue(value, key);
        std::vector<T> out;
        out.reserve(value.size());
        for (const Json& element : value) {
            out.push_back(Codec<T>::read(element, key));
        }
        return out;
    }
};

// An object of values under text keys; an entry's fault names "key.entry".
template <typename T>
struct Codec<std::map<std::string, T>> {
    static Json write(const std::map<std::string, T>& values, std::string_view key)
    {
        Json object = Json::object();
        for (const auto& [name, value] : values) {
            object[name] = Codec<T>::write(value, key);
        }
        return object;
    }
    static std::map<std::string, T> read(const Json& value, std::string_view key)
    {
        if (!value.is_object()) {
            throw VornJson::Error(std::string(key), "expected an object");
        }
        std::map<std::string, T> out;
        for (const auto& [name, element] : value.items()) {
            out.emplace(name, Codec<T>::read(element, std::string(key) + "." + name));
        }
        return out;
    }
};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename Record, typename Member>
struct Field {
    std::string_view key;
    Member Record::*member;
    // For a plain member: the value an absent or null key reads as; without one the key is required.
    std::optional<Member> fallback;
};

template <typename Record, typename Member>
Field<Record, Member> field(std::string_view key, Member Record::*member)
{
    return {key, member, std::nullopt};
}

template <typename Record, typename Member, typename Fallback>
Field<Record, Member> field(std::string_view key, Member Record::*member, Fallback&& fallback)
{
    static_assert(!IsOptional<Member>::value, "an optional member reads as nothing when absent");
    return {key, member, Member(std::forward<Fallback>(fallback))};
}

// `Fields` are Field<Owner, Member> with Owner the record or one of its bases.
template <typename Record, typename... Fields>
struct Table {
    // Names the record when the value is not an object at all.
    std::string_view name;
    std::tuple<Fields...> fields;
};

template <typename Record, typename... Owners, typename... Members>
Table<Record, Field<Owners, Members>...> table(std::string_view name, Field<Owners, Members>... fields)
{
    static_assert((std::is_base_of_v<Owners, Record> && ...), "a field of another record");
    return {name, {std::move(fields)...}};
}

template <typename Record, typename Owner, typename Member>
void writeField(Json& object, const Record& record, const Field<Owner, Member>& field)
{
    const Member& value = record.*(field.member);
    if constexpr (IsOptional<Member>::value) {
        if (value) {
            object[std::string(field.key)] = Codec<typename Member::value_type>::write(*value, field.key);
        }
    } else {
        object[std::string(field.key)] = Codec<Member>::write(value, field.key);
    }
}

template <typename Record, typename Owner, typename Member>
void readField(const Json& object, Record& record, const Field<Owner, Member>& field)
{
    Member& target = record.*(field.member);
    if constexpr (IsOptional<Member>::value) {
        target.reset();
        if (VornJson::has(object, field.key)) {
            target = Codec<typename Member::value_type>::read(VornJson::require(object, field.key), field.key);
        }
    } else if (field.fallback && !VornJson::has(object, field.key)) {
        target = *field.fallback;
    } else {
        target = Codec<Member>::read(VornJson::require(object, field.key), field.key);
    }
}

template <typename Record, typename... Fields>
[[nodiscard]] Json write(const Record& record, const Table<Record, Fields...>& table)
{
    Json object = Json::object();
    std::apply([&](const auto&... each) { (writeField(object, record, each), ...); }, table.fields);
    return object;
}

// Members the table does not hold keep their defaults.
template <typename Record, typename... Fields>
[[nodiscard]] Record read(const Json& value, const Table<Record, Fields...>& table)
{
    const Json& object = VornJson::requireObject(value, table.name);
    Record record;
    std::apply([&](const auto&... each) { (readField(object, record, each), ...); }, table.fields);
    return record;
}

} // namespace VornJsonFields
