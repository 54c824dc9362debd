#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "vornkit/json/VornJson.h"

// JSON coding of a small settings record from one list of its keys: encoding writes every member under its key,
// decoding requires every key with the member's JSON type (a missing key or a wrong type throws VornJson::Error)
// and changes the record only when all of them read.
namespace RequiredJsonFields {

template <typename Record, typename Member>
struct Field {
    std::string_view key;
    Member Record::*member;
};

template <typename Record, typename Member>
constexpr Field<Record, Member> field(std::string_view key, Member Record::*member)
{
    return {key, member};
}

template <typename Member>
[[nodiscard]] Member read(const nlohmann::json& object, std::string_view key)
{
    if constexpr (std::is_same_v<Member, bool>) {
        return VornJson::requireBool(object, key);
    } else if constexpr (std::is_same_v<Member, std::int64_t>) {
        return VornJson::requireInt64(object, key);
    } else if constexpr (std::is_same_v<Member, std::uint64_t>) {
        const auto& value = VornJson::require(object, key);
        // nlohmann keeps every non-negative integer as unsigned; a float, sign or other type is refused.
        if (!value.is_number_unsigned()) {
            throw VornJson::Error(std::string(key), "expected an unsigned 64-bit integer");
        }
        return value.template get<std::uint64_t>();
    } else if constexpr (std::is_same_v<Member, double>) {
        return VornJson::requireDouble(object, key);
    } else if constexpr (std::is_same_v<Member, std::string>) {
        return VornJson::requireString(object, key);
    } else if constexpr (std::is_same_v<Member, std::vector<std::string>>) {
        return VornJson::asStringArray(VornJson::require(object, key), key);
    } else {
        return VornJson::require(object, key).template get<Member>();
    }
}

template <typename Record, typename... Members>
void encode(nlohmann::json& json, const Record& record, const std::tuple<Field<Record, Members>...>& fields)
{
    json = nlohmann::json::object();
    std::apply([&](const auto&... each) { ((json[std::string(each.key)] = record.*(each.member)), ...); }, fields);
}

// Keys are read in the list's order, so the first bad key in that order is the one reported.
template <typename Record, typename... Members>
void decode(const nlohmann::json& json, Record& record, std::string_view recordName,
            const std::tuple<Field<Record, Members>...>& fields)
{
    const auto& object = VornJson::requireObject(json, recordName);
    Record decoded;
    std::apply([&](const auto&... each) { ((decoded.*(each.member) = read<Members>(object, each.key)), ...); },
               fields);
    record = std::move(decoded);
}

} // namespace RequiredJsonFields
