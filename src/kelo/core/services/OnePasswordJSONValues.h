#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// Lenient typed look-ups over a 1Password export document: a key is read only when its value has the expected
// type, otherwise it counts as absent. A list counts only when every element has the expected type.
namespace OnePasswordJSONValues {

using Json = nlohmann::json;

// An empty object, for missing `overview` and `details`.
[[nodiscard]] const Json& emptyObject();

[[nodiscard]] const Json* object(const Json& parent, std::string_view key);
[[nodiscard]] std::optional<std::string> text(const Json& parent, std::string_view key);
// A JSON number with an integral value that fits 64 bits (2 and 2.0 alike); nothing for anything else.
[[nodiscard]] std::optional<std::int64_t> wholeNumber(const Json& parent, std::string_view key);
// The array when every element is an object.
[[nodiscard]] const Json* listOfObjects(const Json& parent, std::string_view key);
[[nodiscard]] std::optional<std::vector<std::string>> listOfTexts(const Json& parent, std::string_view key);

// The same look-ups into a record that is dropped once read; `takenText` moves the text out, so a long value is
// never copied.
[[nodiscard]] Json* object(Json& parent, std::string_view key);
[[nodiscard]] Json* listOfObjects(Json& parent, std::string_view key);
[[nodiscard]] std::optional<std::string> takenText(Json& parent, std::string_view key);

} // namespace OnePasswordJSONValues
