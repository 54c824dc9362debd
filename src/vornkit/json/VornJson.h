#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vornkit/core/VornError.h"
#include "vornkit/core/VornSecureBuffer.h"

// Strict reading of JSON values. nlohmann converts silently (2.5 to 2, true to 1, -1 to a huge unsigned);
// these helpers refuse every such case and name the key that was wrong. Areas translate the error into
// their own. "Optional" readers treat a missing key and null alike. An integer reader takes a whole number
// however it is written (3, 3.0, 3e0) up to 2^53 - 1 in size when written with a fraction or exponent, since
// beyond that a double no longer holds every whole number exactly.
namespace VornJson {

class Error : public VornError {
public:
    Error(std::string key, std::string problem)
        : VornError("JSON key \"" + key + "\": " + problem), m_key(std::move(key)), m_problem(std::move(problem))
    {
    }
    [[nodiscard]] const std::string& key() const noexcept { return m_key; }
    [[nodiscard]] const std::string& problem() const noexcept { return m_problem; }
    [[nodiscard]] std::string description() const override;

private:
    std::string m_key;
    std::string m_problem;
};

using Json = nlohmann::json;

// Parses text as JSON; a syntax error becomes Error with key "" (nesting depth is bounded).
[[nodiscard]] Json parse(std::string_view text);

// What happens to the elements of a streamed array: `onStart` (optional) when the array opens, `onElement` with
// each element and its index there; the handler may take the element's contents.
struct StreamedArray {
    std::function<void()> onStart;
    std::function<void(Json& element, std::size_t index)> onElement;
};
// Parses as parse does, but each element of the array that a top-level object holds under `key` goes to the
// handler as soon as it is complete and is not kept: that array is empty in the tree returned. A document of many
// records so never holds all their trees at once. An error later in the text still throws, after some elements
// were handed on. A repeated key opens (and streams) its array again, as the later value replaces the earlier.
[[nodiscard]] Json parseStreamingArray(std::string_view text, std::string_view key, const StreamedArray& handler);

[[nodiscard]] const Json& requireObject(const Json& value, std::string_view context = {});
[[nodiscard]] const Json& require(const Json& object, std::string_view key);
[[nodiscard]] bool has(const Json& object, std::string_view key); // present and not null

[[nodiscard]] std::string requireString(const Json& object, std::string_view key);
[[nodiscard]] bool requireBool(const Json& object, std::string_view key);
[[nodiscard]] std::int64_t requireInt64(const Json& object, std::string_view key);
[[nodiscard]] std::uint32_t requireUInt32(const Json& object, std::string_view key);
[[nodiscard]] int requireInt(const Json& object, std::string_view key);
[[nodiscard]] double requireDouble(const Json& object, std::string_view key);
[[nodiscard]] const Json& requireArray(const Json& object, std::string_view key);

[[nodiscard]] std::optional<std::string> optionalString(const Json& object, std::string_view key);
[[nodiscard]] std::optional<bool> optionalBool(const Json& object, std::string_view key);
[[nodiscard]] std::optional<std::int64_t> optionalInt64(const Json& object, std::string_view key);
[[nodiscard]] std::optional<int> optionalInt(const Json& object, std::string_view key);
[[nodiscard]] std::optional<double> optionalDouble(const Json& object, std::string_view key);
[[nodiscard]] std::vector<std::string> requireStringArray(const Json& object, std::string_view key);
[[nodiscard]] std::optional<std::vector<std::string>> optionalStringArray(const Json& object, std::string_view key);

// Value-level readers, for array elements; `what` names the value in errors.
[[nodiscard]] std::string asString(const Json& value, std::string_view what);
[[nodiscard]] bool asBool(const Json& value, std::string_view what);
[[nodiscard]] std::int64_t asInt64(const Json& value, std::string_view what);
[[nodiscard]] int asInt(const Json& value, std::string_view what);
// A finite number (whole or not).
[[nodiscard]] double asDouble(const Json& value, std::string_view what);
// `value` itself when it is an array.
const Json& requireArrayValue(const Json& value, std::string_view what);
[[nodiscard]] std::vector<std::string> asStringArray(const Json& value, std::string_view what);

// `value` as a JSON number; not-a-number and infinities, which JSON cannot spell, are Error under `key`.
[[nodiscard]] Json finiteNumber(double value, std::string_view key);

// Serialises with sorted keys (nlohmann's object is ordered by key), no spaces, UTF-8 kept as is. A text that is
// not UTF-8 is Error, whose message holds none of its bytes.
[[nodiscard]] std::string dumpCompact(const Json& value);
// Two-space indentation with sorted keys; fails as dumpCompact does.
[[nodiscard]] std::string dumpPretty(const Json& value);
// Appends `text` as a quoted JSON string the way the suite's hand-written JSON spells it: '/' escaped as "\/",
// other control characters as \u00XX, and each invalid UTF-8 sequence replaced by U+FFFD.
void appendQuotedString(std::string& out, std::string_view text);
// The same into a wiping buffer, for documents that carry secrets.
void appendQuotedString(VornSecureBuffer& out, std::string_view text);

} // namespace VornJson
