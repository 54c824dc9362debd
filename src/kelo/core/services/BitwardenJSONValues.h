#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vornkit/json/VornJson.h"

// The strict readers of Bitwarden's JSON export: a wrong type, a fractional or oversized integer, or a missing
// required key is ImportExportError::invalidJSON naming the value's path, never a value.
namespace BitwardenJSONValues {

using Json = nlohmann::json;

[[noreturn]] void invalid(const std::string& path, std::string_view problem);
[[nodiscard]] std::string keyPath(const std::string& path, std::string_view key);
[[nodiscard]] std::string indexPath(const std::string& path, std::size_t index);
// The value of `key`, or nothing when it is absent or null.
[[nodiscard]] const Json* member(const Json& object, std::string_view key);
[[nodiscard]] Json* mutableMember(Json& object, std::string_view key);
const Json& requireObject(const Json& value, const std::string& path);
[[nodiscard]] std::optional<std::string> optionalText(const Json& object, std::string_view key, const std::string& path);
// As optionalText, moving the text out of a record that is dropped once read: a long value is never copied.
[[nodiscard]] std::optional<std::string> takenText(Json& object, std::string_view key, const std::string& path);
[[nodiscard]] std::string requireText(const Json& object, std::string_view key, const std::string& path);
[[nodiscard]] std::optional<bool> optionalBool(const Json& object, std::string_view key, const std::string& path);
// A whole number; a number with a fractional part, or one beyond 64 bits, is not one.
[[nodiscard]] std::optional<std::int64_t> optionalInteger(const Json& object, std::string_view key,
                                                          const std::string& path);
[[nodiscard]] std::int64_t requireInteger(const Json& object, std::string_view key, const std::string& path);
// "03/27" from month "3" and year "2027": the month padded to two characters when it has one, the last two
// characters of the year. Characters are user-perceived ones; a long month or year is not split whole.
[[nodiscard]] std::string cardExpiry(const std::optional<std::string>& month, const std::optional<std::string>& year);

// An optional array of objects, each handed to `visit` with its path.
template <typename JsonValue, typename Visit>
void forEachObject(JsonValue& object, std::string_view key, const std::string& path, Visit&& visit)
{
    const auto found = object.find(key);
    JsonValue* value = found == object.end() || found->is_null() ? nullptr : &*found;
    if (value == nullptr) {
        return;
    }
    const std::string arrayPath = keyPath(path, key);
    if (!value->is_array()) {
        invalid(arrayPath, "expected an array");
    }
    for (std::size_t i = 0; i < value->size(); ++i) {
        const std::string elementPath = indexPath(arrayPath, i);
        JsonValue& element = (*value)[i];
        requireObject(element, elementPath);
        visit(element, elementPath);
    }
}

} // namespace BitwardenJSONValues
