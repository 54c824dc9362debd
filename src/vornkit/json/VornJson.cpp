/*
 * Reads and writes JSON strictly on top of nlohmann's library. Text enters through parse or
 * parseStreamingArray; in parse a depth-counting builder passes the parser's events on to the tree
 * builder. Values come out in two layers: the require functions look up a key and give what they
 * find to a value-level reader, which checks type and range, and the optional functions ask has
 * before doing the same. A failed check throws Error under the key or name it was given. Output
 * goes through the library's dump or the hand-written string escaper.
 */
#include "vornkit/json/VornJson.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "vornkit/json/VornJsonSax.h"
#include "vornkit/json/VornJsonStream.h"
#include "vornkit/language/VornText.h"
#include "vornkit/utilities/VornUtf8.h"

namespace VornJson {
namespace {

std::string typeName(const Json& value)
{
    return value.type_name();
}

// The message names only the JSON type found, not the value, so content does not reach it:
// "expected number, found string". Callers rely on this not returning and have no return after it.
[[noreturn]] void wrongType(std::string_view key, std::string_view expected, const Json& found)
{
    throw Error(std::string(key), "expected " + std::string(expected) + ", found " + typeName(found));
}

// Every whole number of at most this size is exact in a double and read from the text as written; beyond it a
// written 9007199254740993.0 would silently become ...992.
constexpr double largestExactWholeDouble = 9007199254740991.0; // 2^53 - 1

std::int64_t wholeNumberOf(double number, std::string_view key)
{
    // This must come before the cast below, because converting a double outside the range of int64
    // is undefined. The finiteness test is separate since a NaN compares false with the limit.
    if (!std::isfinite(number) || std::fabs(number) > largestExactWholeDouble) {
        throw Error(std::string(key), "number out of range");
    }
    if (number != std::trunc(number)) {
        throw Error(std::string(key), "expected a whole number, found a fraction");
    }
    return static_cast<std::int64_t>(number);
}

// Integers and floats take different paths: an integer in the tree is exact and may use the whole
// int64 range, while a float is held to the limit of wholeNumberOf. So 9007199254740993 is read,
// but 9007199254740993.0 is refused.
std::int64_t integerOf(const Json& value, std::string_view key)
{
    if (value.is_number_integer()) {
        // nlohmann counts unsigned values as integers too, and get would wrap a large one to a
        // negative number: 9223372036854775807 passes, 9223372036854775808 is refused here.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw Error(std::string(key), "number out of range");
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        return wholeNumberOf(value.get<double>(), key);
    }
    wrongType(key, "number", value);
}

// The tree builder with a depth count in front of it. A parse callback would do the same check, but
// it switches the library to its callback parser, which scans the parent container after every closed value:
// quadratic in the length of an array of objects.
class DepthLimitedBuilder {
public:
    explicit DepthLimitedBuilder(Json& result) : m_tree(result) {}

    bool null() { return m_tree.null(); }
    bool boolean(bool value) { return m_tree.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return m_tree.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return m_tree.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text)
    {
        return m_tree.number_float(value, text);
    }
    bool string(Json::string_t& value) { return m_tree.string(value); }
    bool binary(Json::binary_t& value) { return m_tree.binary(value); }
    bool key(Json::string_t& value) { return m_tree.key(value); }
    bool start_object(std::size_t elements)
    {
        // Counting comes first, so a container that is too deep throws before the tree gets it.
        // Each start is paired with the decrement in its end function.
        enter();
        return m_tree.start_object(elements);
    }
    bool end_object()
    {
        --m_depth;
        return m_tree.end_object();
    }
    bool start_array(std::size_t elements)
    {
        enter();
        return m_tree.start_array(elements);
    }
    bool end_array()
    {
        --m_depth;
        return m_tree.end_array();
    }
    template <typename Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error)
    {
        return m_tree.parse_error(position, token, error);
    }

private:
    void enter()
    {
        // The test precedes the increment, so it looks at the containers already open, not
        // counting the new one.
        if (m_depth > detail::maximumDepth) {
            throw detail::TooDeep {};
        }
        ++m_depth;
    }

    detail::TreeBuilder m_tree;
    std::size_t m_depth = 0;
};

} // namespace

namespace detail {

// Keeps a written fraction visible when rounding made the double whole, so that an integer reader
// does not accept it. For example 2.99999999999999999999 arrives as 3.0 and is returned as the
// next double below 3, while 3.0 and 3e0 stay 3. Here text must be the JSON spelling that value
// was read from.
double keepingFraction(double value, std::string_view text)
{
    // Below 2^52 every whole double has a neighbour with a fraction; from there on every double is whole, so a
    // written fraction becomes an infinity, which every strict read refuses as out of range.
    constexpr double fractionsEnd = 4503599627370496.0; // 2^52
    if (value != std::trunc(value) || !std::isfinite(value)) {
        return value;
    }
    // The written digits without sign, point and exponent; `point` counts the digits before the decimal point.
    std::string digits;
    std::int64_t point = 0;
    std::size_t at = text.starts_with('-') ? 1 : 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        digits.push_back(text[at]);
        ++point;
    }
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            digits.push_back(text[at]);
        }
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const bool negativeExponent = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
            ++at;
        }
        std::int64_t exponent = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            // The cap keeps a very long exponent from overflowing; the largest intermediate result
            // is about ten thousand million, well within int64.
            exponent = std::min<std::int64_t>(exponent * 10 + (text[at] - '0'), 1'000'000'000);
        }
        // The exponent only shifts the decimal point: 1.50e1 has the digits 150 and point 1, which
        // becomes 2.
        point += negativeExponent ? -exponent : exponent;
    }
    const std::size_t significant = digits.find_first_not_of('0');
    if (significant == std::string::npos) {
        return value; // zero, however written
    }
    // Leading zeros are dropped and the point moves with them: 0.05e2 starts as digits 005 with
    // point 3 and ends as digit 5 with point 1, the whole number 5. For 0.05 the point ends at -1.
    point -= static_cast<std::int64_t>(significant);
    digits.erase(0, significant);
    const std::size_t last = digits.find_last_not_of('0');
    // Here last is the index of the last non-zero digit. For 1.50e1 it is 1 and point is 2, so the
    // number is whole; for 1.05 it is 2 and point is 1, so a fraction was written.
    if (point >= static_cast<std::int64_t>(last) + 1) {
        return value; // no non-zero digit after the point
    }
    if (!(std::fabs(value) < fractionsEnd)) {
        return std::copysign(std::numeric_limits<double>::infinity(), value);
    }
    // The written magnitude lies strictly between its whole part and the next whole number; the double took one
    // of those two.
    std::uint64_t wholePart = 0;
    // The magnitude is below 2^52 here, so the whole part fits easily, and point is at most last,
    // so the index stays inside digits. With point zero or negative the loop does not run and the
    // whole part is 0.
    for (std::int64_t i = 0; i < point; ++i) {
        wholePart = wholePart * 10 + static_cast<std::uint64_t>(digits[static_cast<std::size_t>(i)] - '0');
    }
    const double magnitude = std::fabs(value);
    // If the whole part has reached the double, the double was rounded down and moves up:
    // 3.00000000000000000001 has whole part 3 against 3.0. If it is smaller, as 2 against 3.0, the
    // double moves down. A tiny 1e-400, read as 0, becomes the smallest positive double.
    const bool writtenIsLarger = wholePart >= static_cast<std::uint64_t>(magnitude);
    const double nudged = std::nextafter(magnitude, writtenIsLarger ? std::numeric_limits<double>::infinity() : 0.0);
    // The sign comes from the text, since the work above was done on magnitudes.
    return std::copysign(nudged, text.starts_with('-') ? -1.0 : 1.0);
}

} // namespace detail

Json parse(std::string_view text)
{
    Json result;
    DepthLimitedBuilder builder(result);
    detail::saxParse(text, builder);
    return result;
}

Json parseStreamingArray(std::string_view text, std::string_view key, const StreamedArray& handler)
{
    StreamedValues values;
    // One path step that is the key means a member of the top-level object: with key "items", the
    // array in {"items": []} is streamed, but the one in {"a": {"items": []}} stays in the tree.
    values.streams = [key](const Path& arrayPath) { return arrayPath.size() == 1 && arrayPath[0].isKey(key); };
    // An empty std::function throws when called, so onStart is wrapped only if it is set. There is
    // no such test for onElement, which must be set.
    if (handler.onStart) {
        values.onStart = [&handler](const Path&) { handler.onStart(); };
    }
    values.onElement = [&handler](const Path& path, Json& element) { handler.onElement(element, path.back().index); };
    return parseStreaming(text, values);
}

const Json& requireObject(const Json& value, std::string_view context)
{
    if (!value.is_object()) {
        wrongType(context, "object", value);
    }
    return value;
}

// A value that is not an object answers false instead of throwing, so the optional readers return
// nothing for it.
bool has(const Json& object, std::string_view key)
{
    if (!object.is_object()) {
        return false;
    }
    const auto it = object.find(key);
    return it != object.end() && !it->is_null();
}

// The result refers into object, so it is valid only while that object lives and the member stays
// in place. Null counts as missing.
const Json& require(const Json& object, std::string_view key)
{
    if (!object.is_object()) {
        wrongType(key, "object around the key", object);
    }
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        throw Error(std::string(key), "missing");
    }
    return *it;
}

std::string requireString(const Json& object, std::string_view key)
{
    return asString(require(object, key), key);
}

bool requireBool(const Json& object, std::string_view key)
{
    return asBool(require(object, key), key);
}

std::int64_t requireInt64(const Json& object, std::string_view key)
{
    return integerOf(require(object, key), key);
}

std::uint32_t requireUInt32(const Json& object, std::string_view key)
{
    // Reading as a signed 64-bit number first keeps a negative visible instead of wrapping it: -1
    // and 4294967296 are refused, 4294967295 passes.
    const std::int64_t n = requireInt64(object, key);
    if (n < 0 || n > std::numeric_limits<std::uint32_t>::max()) {
        throw Error(std::string(key), "number out of range");
    }
    return static_cast<std::uint32_t>(n);
}

int requireInt(const Json& object, std::string_view key)
{
    return asInt(require(object, key), key);
}

double requireDouble(const Json& object, std::string_view key)
{
    return asDouble(require(object, key), key);
}

const Json& requireArray(const Json& object, std::string_view key)
{
    return requireArrayValue(require(object, key), key);
}

// Like the other optional readers, this forgives only absence or null; a present value of the
// wrong type still throws.
std::optional<std::string> optionalString(const Json& object, std::string_view key)
{
    if (!has(object, key)) {
        return std::nullopt;
    }
    return requireString(object, key);
}

std::vector<std::string> requireStringArray(const Json& object, std::string_view key)
{
    return asStringArray(require(object, key), key);
}

std::optional<std::vector<std::string>> optionalStringArray(const Json& object, std::string_view key)
{
    if (!has(object, key)) {
        return std::nullopt;
    }
    return requireStringArray(object, key);
}

std::optional<bool> optionalBool(const Json& object, std::string_view key)
{
    if (!has(object, key)) {
        return std::nullopt;
    }
    return requireBool(object, key);
}

std::optional<std::int64_t> optionalInt64(const Json& object, std::string_view key)
{
    if (!has(object, key)) {
        return std::nullopt;
    }
    return requireInt64(object, key);
}

std::optional<int> optionalInt(const Json& object, std::string_view key)
{
    if (!has(object, key)) {
        return std::nullopt;
    }
    return requireInt(object, key);
}

std::optional<double> optionalDouble(const Json& object, std::string_view key)
{
    if (!has(object, key)) {
        return std::nullopt;
    }
    return requireDouble(object, key);
}

std::string asString(const Json& value, std::string_view what)
{
    if (!value.is_string()) {
        wrongType(what, "string", value);
    }
    return value.get<std::string>();
}

bool asBool(const Json& value, std::string_view what)
{
    if (!value.is_boolean()) {
        wrongType(what, "boolean", value);
    }
    return value.get<bool>();
}

std::int64_t asInt64(const Json& value, std::string_view what)
{
    return integerOf(value, what);
}

int asInt(const Json& value, std::string_view what)
{
    const std::int64_t n = integerOf(value, what);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
        throw Error(std::string(what), "number out of range");
    }
    return static_cast<int>(n);
}

double asDouble(const Json& value, std::string_view what)
{
    if (!value.is_number()) {
        wrongType(what, "number", value);
    }
    // Unlike the integer readers, this accepts rounding: the integer 9007199254740993 comes back
    // as 9007199254740992.
    const double d = value.get<double>();
    // This also refuses the infinity with which keepingFraction marks a fraction too large to
    // represent.
    if (!std::isfinite(d)) {
        throw Error(std::string(what), "number out of range");
    }
    return d;
}

const Json& requireArrayValue(const Json& value, std::string_view what)
{
    if (!value.is_array()) {
        wrongType(what, "array", value);
    }
    return value;
}

Json finiteNumber(double value, std::string_view key)
{
    // nlohmann would write such a value as null, which the readers here would then take for a
    // missing key.
    if (!std::isfinite(value)) {
        throw Error(std::string(key), "not a finite number");
    }
    return Json(value);
}

// One element that is not a string fails the whole array, and the error names the array, not the
// element's position.
std::vector<std::string> asStringArray(const Json& value, std::string_view what)
{
    requireArrayValue(value, what);
    std::vector<std::string> out;
    out.reserve(value.size());
    for (const Json& element : value) {
        out.push_back(asString(element, what));
    }
    return out;
}

namespace {

std::string dumped(const Json& value, int indent)
{
    try {
        // An indent of -1 gives a single line. The false leaves non-ASCII characters unescaped,
        // and the strict handler throws on invalid UTF-8 instead of replacing or dropping bytes.
        return value.dump(indent, ' ', false, Json::error_handler_t::strict);
    } catch (const nlohmann::json::type_error&) {
        // The library's message quotes the offending byte, which may belong to a password.
        throw Error("", "a text is not valid UTF-8");
    }
}

} // namespace

// This text names neither key nor problem; they remain available through the accessors.
std::string Error::description() const
{
    return vornText("The data is damaged or not in the expected form.", "Veri bozuk ya da beklenen biçimde değil.");
}

std::string dumpCompact(const Json& value)
{
    return dumped(value, -1);
}

std::string dumpPretty(const Json& value)
{
    return dumped(value, 2);
}

namespace {

// These overloads let the one escaper below write to either kind of output.
void put(std::string& out, char c) { out.push_back(c); }
void put(VornSecureBuffer& out, char c) { out.push_back(static_cast<std::uint8_t>(c)); }
void put(std::string& out, std::string_view text) { out.append(text); }
void put(VornSecureBuffer& out, std::string_view text) { out.append(text); }

template <typename Out>
void appendQuoted(Out& out, std::string_view raw)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    // Only text that is not UTF-8 is copied (repaired); valid text is escaped straight from where it is.
    std::string repaired;
    // The view may be pointed at repaired below, which is therefore declared outside the if so
    // that it lives through the loop.
    std::string_view text = raw;
    if (!VornUtf8::isValid(raw)) {
        repaired = VornUtf8::repaired(raw);
        text = repaired;
    }
    put(out, '"');
    // Going byte by byte is enough: in valid UTF-8 the bytes of a multi-byte character are all
    // 0x80 or above, so none can match a case.
    for (const char c : text) {
        switch (c) {
        case '"':
            put(out, "\\\"");
            break;
        case '\\':
            put(out, "\\\\");
            break;
        case '/':
            put(out, "\\/");
            break;
        case '\b':
            put(out, "\\b");
            break;
        case '\f':
            put(out, "\\f");
            break;
        case '\n':
            put(out, "\\n");
            break;
        case '\r':
            put(out, "\\r");
            break;
        case '\t':
            put(out, "\\t");
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                put(out, "\\u00");
                put(out, hexDigits[(c >> 4) & 0x0F]);
                put(out, hexDigits[c & 0x0F]);
            } else {
                put(out, c);
            }
        }
    }
    put(out, '"');
}

} // namespace

// Both overloads use the same template, so the spelling is the same for either output, and what
// out already holds stays in front.
void appendQuotedString(std::string& out, std::string_view raw)
{
    appendQuoted(out, raw);
}

void appendQuotedString(VornSecureBuffer& out, std::string_view raw)
{
    appendQuoted(out, raw);
}

} // namespace VornJson
