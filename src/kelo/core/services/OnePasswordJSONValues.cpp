/*
 * Reads typed values out of a JSON document without throwing on a wrong type. The const look-ups
 * all go through member and then test the type they need. The overloads for mutable documents
 * reuse the const ones, except takenText, which finds the key itself because it moves the string
 * out.
 */
#include "kelo/core/services/OnePasswordJSONValues.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace OnePasswordJSONValues {
namespace {

// Uses find, which neither adds a missing key nor throws. The parent is tested first, so a look-up
// in an array or a number simply finds nothing.
const Json* member(const Json& parent, std::string_view key)
{
    if (!parent.is_object()) {
        return nullptr;
    }
    const auto it = parent.find(key);
    return it == parent.end() ? nullptr : &*it;
}

} // namespace

const Json& emptyObject()
{
    // Created on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const Json empty = Json::object();
    return empty;
}

const Json* object(const Json& parent, std::string_view key)
{
    const Json* value = member(parent, key);
    return value != nullptr && value->is_object() ? value : nullptr;
}

std::optional<std::string> text(const Json& parent, std::string_view key)
{
    const Json* value = member(parent, key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::optional<std::int64_t> wholeNumber(const Json& parent, std::string_view key)
{
    const Json* value = member(parent, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    // Must come before the integer test, which is also true for unsigned numbers: 2^63 would pass
    // there and turn negative.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    if (value->is_number_integer()) {
        return value->get<std::int64_t>();
    }
    if (value->is_number_float()) {
        const double number = value->get<double>();
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        constexpr double limit = 9223372036854775808.0;
        // Converting a double outside the target's range is undefined, so the range is checked
        // before the cast. 2.0 gives 2; 2.5 gives nothing.
        if (std::isfinite(number) && std::trunc(number) == number && number > -limit && number < limit) {
            return static_cast<std::int64_t>(number);
        }
    }
    return std::nullopt;
}

const Json* listOfObjects(const Json& parent, std::string_view key)
{
    const Json* value = member(parent, key);
    // An empty array passes, so callers must check for emptiness before taking the first element.
    if (value == nullptr || !value->is_array() ||
        !std::all_of(value->begin(), value->end(), [](const Json& element) { return element.is_object(); })) {
        return nullptr;
    }
    return value;
}

std::optional<std::vector<std::string>> listOfTexts(const Json& parent, std::string_view key)
{
    const Json* value = member(parent, key);
    if (value == nullptr || !value->is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> texts;
    texts.reserve(value->size());
    for (const Json& element : *value) {
        if (!element.is_string()) {
            return std::nullopt;
        }
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

Json* object(Json& parent, std::string_view key)
{
    // std::as_const selects the const overload; without it the function would call itself forever.
    // The const_cast is sound because the parent came in as mutable.
    return const_cast<Json*>(object(std::as_const(parent), key));
}

Json* listOfObjects(Json& parent, std::string_view key)
{
    return const_cast<Json*>(listOfObjects(std::as_const(parent), key));
}

std::optional<std::string> takenText(Json& parent, std::string_view key)
{
    if (!parent.is_object()) {
        return std::nullopt;
    }
    const auto it = parent.find(key);
    if (it == parent.end() || !it->is_string()) {
        return std::nullopt;
    }
    // The key stays in the document, but its string is left with unspecified content. get_ref
    // would throw on another type, hence the check above.
    return std::move(it->get_ref<std::string&>());
}

} // namespace OnePasswordJSONValues
