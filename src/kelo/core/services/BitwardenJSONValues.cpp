#include "kelo/core/services/BitwardenJSONValues.h"

#include <cmath>
#include <limits>

#include "kelo/core/services/ImportExportError.h"
#include "vornkit/localization/VornGraphemeText.h"

namespace BitwardenJSONValues {

[[noreturn]] void invalid(const std::string& path, std::string_view problem)
{
    throw ImportExportError(ImportExportError::Case::invalidJSON, path + ": " + std::string(problem));
}

std::string keyPath(const std::string& path, std::string_view key) { return path + "." + std::string(key); }
std::string indexPath(const std::string& path, std::size_t index) { return path + "[" + std::to_string(index) + "]"; }

// The value of `key`, or nothing when it is absent or null.
const Json* member(const Json& object, std::string_view key)
{
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

Json* mutableMember(Json& object, std::string_view key)
{
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

const Json& requireObject(const Json& value, const std::string& path)
{
    if (!value.is_object()) {
        invalid(path, "expected an object");
    }
    return value;
}

std::optional<std::string> optionalText(const Json& object, std::string_view key, const std::string& path)
{
    const Json* value = member(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        invalid(keyPath(path, key), "expected text");
    }
    return value->get<std::string>();
}

// As optionalText, moving the text out of a record that is dropped once read: a long value is never copied.
std::optional<std::string> takenText(Json& object, std::string_view key, const std::string& path)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_string()) {
        invalid(keyPath(path, key), "expected text");
    }
    return std::move(it->get_ref<std::string&>());
}

std::string requireText(const Json& object, std::string_view key, const std::string& path)
{
    std::optional<std::string> text = optionalText(object, key, path);
    if (!text) {
        invalid(keyPath(path, key), "missing");
    }
    return std::move(*text);
}

std::optional<bool> optionalBool(const Json& object, std::string_view key, const std::string& path)
{
    const Json* value = member(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        invalid(keyPath(path, key), "expected a boolean");
    }
    return value->get<bool>();
}

// A whole number; a number with a fractional part, or one beyond 64 bits, is not one.
std::optional<std::int64_t> optionalInteger(const Json& object, std::string_view key, const std::string& path)
{
    const Json* value = member(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_number_unsigned()) {
        if (value->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            invalid(keyPath(path, key), "number out of range");
        }
        return static_cast<std::int64_t>(value->get<std::uint64_t>());
    }
    if (value->is_number_integer()) {
        return value->get<std::int64_t>();
    }
    if (value->is_number_float()) {
        // 2.0 is a whole number; 2.5 is not, and neither is anything outside the 64-bit range (2^63 is exact).
        constexpr double limit = 9223372036854775808.0;
        const double number = value->get<double>();
        if (!std::isfinite(number) || std::trunc(number) != number || number <= -limit || number >= limit) {
            invalid(keyPath(path, key), "expected a whole number");
        }
        return static_cast<std::int64_t>(number);
    }
    invalid(keyPath(path, key), "expected a whole number");
}

std::int64_t requireInteger(const Json& object, std::string_view key, const std::string& path)
{
    std::optional<std::int64_t> number = optionalInteger(object, key, path);
    if (!number) {
        invalid(keyPath(path, key), "missing");
    }
    return *number;
}

// "03/27" from month "3" and year "2027": the month padded to two characters when it has one, the last two
// characters of the year. Characters are user-perceived ones; a long month or year is not split whole.
std::string cardExpiry(const std::optional<std::string>& month, const std::optional<std::string>& year)
{
    if (!month || !year || month->empty() || year->empty()) {
        return {};
    }
    const bool padded = VornGraphemeText::countOf(*month, 2) == 1;
    const std::string_view yearEnd = VornGraphemeText::lastOf(*year, 2);
    std::string expiry;
    expiry.reserve((padded ? 1 : 0) + month->size() + 1 + yearEnd.size());
    if (padded) {
        expiry += '0';
    }
    expiry += *month;
    expiry += '/';
    expiry += yearEnd;
    return expiry;
}

} // namespace BitwardenJSONValues
