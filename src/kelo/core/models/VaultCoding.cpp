/*
 * Reads typed values out of parsed JSON and writes dates and UUIDs back as text. A reader checks
 * the JSON type before taking the value, and the path its caller passes in goes into any error.
 * The UUID, date and Base64 readers go through asString() first, so a non-string is a typeMismatch
 * while a string with bad content is dataCorrupted. Callers extend the path with keyPath() and
 * indexPath() as they descend.
 */
#include "kelo/core/models/VaultCoding.h"

#include <limits>

#include "kelo/core/models/VaultDecodingError.h"
#include "vornkit/core/VornBase64.h"
#include "vornkit/core/VornISO8601.h"

namespace VaultCoding {

namespace {

using Case = VaultDecodingError::Case;

// Names the JSON types only, as in "expected object, found string", so the stored value itself
// stays out of the error text. Being noreturn, it can also end a function that must return a
// value.
[[noreturn]] void mismatch(const std::string& path, std::string_view expected, const Json& found)
{
    throw VaultDecodingError(Case::typeMismatch, path,
                             "expected " + std::string(expected) + ", found " + found.type_name());
}

} // namespace

// An empty parent is the document's root and adds no dot: "" with "items" gives "items", and
// "items[2]" with "title" gives "items[2].title".
std::string keyPath(const std::string& parent, std::string_view key)
{
    return parent.empty() ? std::string(key) : parent + "." + std::string(key);
}

std::string indexPath(const std::string& parent, std::size_t index)
{
    return parent + "[" + std::to_string(index) + "]";
}

void requireObject(const Json& value, const std::string& path)
{
    if (!value.is_object()) {
        mismatch(path, "object", value);
    }
}

// Call requireObject() first: on a value that is not an object, find() returns end(), and the
// fault would read as a missing key. The reference points into `object` and is valid only as long
// as that value lives unchanged.
const Json& requireKey(const Json& object, std::string_view key, const std::string& path)
{
    const auto it = object.find(key);
    if (it == object.end()) {
        throw VaultDecodingError(Case::keyNotFound, keyPath(path, key), "required key is missing");
    }
    if (it->is_null()) {
        throw VaultDecodingError(Case::valueNotFound, keyPath(path, key), "required key is null");
    }
    return *it;
}

// Only absence and null are forgiven here. A value of the wrong type is still returned, for the
// typed reader to refuse. The pointer refers into `object`.
const Json* lenientKey(const Json& object, std::string_view key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

std::string asString(const Json& value, const std::string& path)
{
    if (!value.is_string()) {
        mismatch(path, "string", value);
    }
    return value.get<std::string>();
}

bool asBool(const Json& value, const std::string& path)
{
    if (!value.is_boolean()) {
        mismatch(path, "boolean", value);
    }
    return value.get<bool>();
}

std::int64_t asInt64(const Json& value, const std::string& path)
{
    // The unsigned test must come first, because is_number_integer() is also true for unsigned
    // values and a large one would turn negative in the conversion. 9223372036854775807 is
    // accepted and 9223372036854775808 throws. The parser stores non-negative whole numbers as
    // unsigned, so parsed negatives take the next branch.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw VaultDecodingError(Case::dataCorrupted, path, "number out of range");
        }
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        // A whole number written with a fraction part (5432.0) still has no exact integer reading here.
        throw VaultDecodingError(Case::dataCorrupted, path, "expected a whole number, found a fraction");
    }
    mismatch(path, "integer", value);
}

const Json& asArray(const Json& value, const std::string& path)
{
    if (!value.is_array()) {
        mismatch(path, "array", value);
    }
    return value;
}

std::vector<std::string> asStringArray(const Json& value, const std::string& path)
{
    const Json& array = asArray(value, path);
    std::vector<std::string> out;
    out.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        // The element's index goes into the path, so a number in second place under "tags" is
        // reported at "tags[1]". The first bad element ends the read.
        out.push_back(asString(array[i], indexPath(path, i)));
    }
    return out;
}

VornUUID asUUID(const Json& value, const std::string& path)
{
    const std::optional<VornUUID> uuid = VornUUID::parse(asString(value, path));
    if (!uuid) {
        throw VaultDecodingError(Case::dataCorrupted, path, "not a UUID text");
    }
    return *uuid;
}

Date asDate(const Json& value, const std::string& path)
{
    const std::string text = asString(value, path);
    // Parse faults are rethrown as VaultDecodingError, so callers handle one error type and get
    // the path along with the parser's message.
    try {
        return VornISO8601::parse(text);
    } catch (const VornISO8601::ParseError& e) {
        throw VaultDecodingError(Case::dataCorrupted, path, e.what());
    }
}

std::vector<std::uint8_t> asBase64(const Json& value, const std::string& path)
{
    std::optional<std::vector<std::uint8_t>> bytes = VornBase64::decode(asString(value, path));
    if (!bytes) {
        throw VaultDecodingError(Case::dataCorrupted, path, "not padded standard Base64");
    }
    // Returning `*bytes` without the move would copy the whole buffer, since it is the optional's
    // content and not a local variable itself.
    return std::move(*bytes);
}

Json fromDate(Date time) { return VornISO8601::format(time); }

Json fromUUID(const VornUUID& uuid) { return uuid.string(); }

} // namespace VaultCoding
