/*
 * Turns a sequence of begin, key, value and end calls into compact JSON that is either counted or
 * copied to memory. Each value first calls separate, which writes the comma owed by the value
 * before it and advances the index of an enclosing array; the value then writes its bytes through
 * raw and marks a comma as owed. A stack of levels keeps the last key and the element count, both
 * to check the nesting and to name the place of an error. Keys and text are checked while
 * counting, and a writing pass relies on that.
 */
#include "kelo/core/models/VaultJsonWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>
#include <string>
#include <utility>

#include "kelo/core/models/VaultEncodingError.h"
#include "vornkit/core/VornISO8601.h"
#include "vornkit/utilities/VornUtf8.h"

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// The bytes a JSON string cannot hold as they are: control characters, the quote and the backslash.
constexpr std::array<bool, 256> mustEscape = [] {
    // DEL (0x7F) and the bytes from 0x80 up stay false, so UTF-8 sequences pass through unescaped.
    std::array<bool, 256> table{};
    for (int byte = 0; byte < 0x20; ++byte) {
        table[static_cast<std::size_t>(byte)] = true;
    }
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

} // namespace

VaultJsonWriter::VaultJsonWriter(std::span<std::uint8_t> window, Flush flush)
    : m_begin(window.data()), m_cursor(window.data()), m_end(window.data() + window.size()), m_flush(std::move(flush))
{
    // Reads m_flush because the parameter has already been moved from. With an empty window, spill
    // could loop for ever, as it would never find room for a byte.
    if (window.empty() || !m_flush) {
        throw std::logic_error("JSON writer: a window needs bytes and a flush");
    }
}

void VaultJsonWriter::spill(std::string_view bytes)
{
    if (!m_flush) {
        throw std::logic_error("JSON writer: more bytes than the counting pass gave");
    }
    // raw does not flush a window it fills exactly, so the room can be 0 on entry: the first turn
    // then copies nothing, flushes and starts again at m_begin. With 3 bytes free in a window of
    // 8, a piece of 10 goes out as 3, a flush, then 7 that stay in the window. m_size is left to
    // raw.
    while (!bytes.empty()) {
        const std::size_t room = static_cast<std::size_t>(m_end - m_cursor);
        const std::size_t n = std::min(room, bytes.size());
        std::memcpy(m_cursor, bytes.data(), n);
        m_cursor += n;
        bytes.remove_prefix(n);
        if (m_cursor == m_end) {
            m_cursor = m_begin;
            m_flush(std::span<std::uint8_t>(m_begin, m_end));
        }
    }
}

void VaultJsonWriter::finish()
{
    // Also hands on a window that the last piece filled exactly. With the cursor back at m_begin,
    // a second call does nothing.
    if (m_flush && m_cursor != m_begin) {
        std::uint8_t* const end = m_cursor;
        m_cursor = m_begin;
        m_flush(std::span<std::uint8_t>(m_begin, end));
    }
}

std::string VaultJsonWriter::currentPath() const
{
    std::string path;
    // For the key items, its third element and the key title inside that, the result is
    // items[2].title. elementCount is already 3 there, because separate counts an element when it
    // starts. A level without a key or element yet adds nothing.
    for (const Level& level : m_levels) {
        if (level.isObject) {
            if (level.lastKey.data() != nullptr) {
                path += (path.empty() ? "" : ".") + std::string(level.lastKey);
            }
        } else if (level.elementCount > 0) {
            path += "[" + std::to_string(level.elementCount - 1) + "]";
        }
    }
    return path;
}

void VaultJsonWriter::open(char bracket, bool isObject)
{
    // Must run before the push, so that the comma and the element count go to the enclosing level.
    // It also clears m_needsComma, so the first value inside gets no comma.
    separate();
    raw(bracket);
    m_levels.push_back(Level{{}, 0, isObject});
}

void VaultJsonWriter::close(char bracket, bool isObject)
{
    if (m_levels.empty() || m_levels.back().isObject != isObject) {
        throw std::logic_error(isObject ? "JSON writer: endObject without an open object"
                                        : "JSON writer: endArray without an open array");
    }
    m_levels.pop_back();
    raw(bracket);
    // A closed container is itself a value, so a sibling after it needs a comma, even after an
    // empty {} or [].
    m_needsComma = true;
}

void VaultJsonWriter::beginObject() { open('{', true); }

void VaultJsonWriter::endObject() { close('}', true); }

void VaultJsonWriter::beginArray() { open('[', false); }

void VaultJsonWriter::endArray() { close(']', false); }

void VaultJsonWriter::key(std::string_view name)
{
    if (m_levels.empty() || !m_levels.back().isObject) {
        throw std::logic_error("JSON writer: key outside an object");
    }
    const std::string_view last = m_levels.back().lastKey;
    // The counting pass checks the keys; the writing pass repeats the same calls, so it skips that.
    if (counting()) {
        // A null data pointer means that this object has no key yet. The comparison is strict, so
        // a repeated key is refused too, as is id after kind.
        if (last.data() != nullptr && !(last < name)) {
            throw std::logic_error("JSON writer: key \"" + std::string(name) + "\" out of sorted order");
        }
        for (const char c : name) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x80 || mustEscape[byte]) {
                throw std::logic_error("JSON writer: key \"" + std::string(name) + "\" is not plain ASCII");
            }
        }
    }
    checkedKey(name);
}

void VaultJsonWriter::checkedKey(std::string_view name)
{
    if (m_levels.empty() || !m_levels.back().isObject) {
        throw std::logic_error("JSON writer: key outside an object");
    }
    m_levels.back().lastKey = name;
    // The comma owed by the previous member goes before the key; the flag is then off, so the
    // value adds none after the colon.
    separate();
    raw('"');
    raw(name);
    raw(std::string_view("\":"));
    m_needsComma = false;
}

void VaultJsonWriter::string(std::string_view text)
{
    separate();
    raw('"');
    // One walk both escapes and notes whether any byte was not ASCII; only such text needs the UTF-8 check.
    unsigned char seen = 0;
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        seen |= byte;
        if (!mustEscape[byte]) {
            continue;
        }
        // Plain bytes are copied in runs. In a"b the quote at index 1 first sends out a, then its
        // escape, and runStart moves to 2; the raw after the loop sends b.
        raw(text.substr(runStart, i - runStart));
        runStart = i + 1;
        switch (byte) {
        case '\b': raw(std::string_view("\\b")); break;
        case '\t': raw(std::string_view("\\t")); break;
        case '\n': raw(std::string_view("\\n")); break;
        case '\f': raw(std::string_view("\\f")); break;
        case '\r': raw(std::string_view("\\r")); break;
        case '"': raw(std::string_view("\\\"")); break;
        case '\\': raw(std::string_view("\\\\")); break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', hexDigits[byte >> 4], hexDigits[byte & 0x0F]};
            raw(std::string_view(escaped, sizeof escaped));
        }
        }
    }
    // Checked on the counting pass only, as the keys are: nothing is written for text that fails.
    if (counting() && (seen & 0x80) != 0 && !VornUtf8::isValid(text)) {
        throw VaultEncodingError(currentPath());
    }
    raw(text.substr(runStart));
    raw('"');
    m_needsComma = true;
}

void VaultJsonWriter::integer(std::int64_t value)
{
    separate();
    // The longest value, the smallest int64, takes 20 characters, so to_chars cannot run out of
    // room and its error code is not read.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    raw(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
    m_needsComma = true;
}

void VaultJsonWriter::boolean(bool value)
{
    separate();
    raw(value ? std::string_view("true") : std::string_view("false"));
    m_needsComma = true;
}

void VaultJsonWriter::date(std::chrono::sys_seconds time)
{
    // Formatted on the stack: a vault holds several dates per item, each written twice (counted, then written).
    using namespace std::chrono;
    // floor rounds towards the past, so a time before 1970 still has a time of day from 0 up: one
    // second before the epoch gives 1969-12-31 and 23:59:59. A cast would round towards zero and
    // leave a negative clock.
    const auto day = floor<days>(time);
    const year_month_day ymd(day);
    const int year = static_cast<int>(ymd.year());
    if (year < 0 || year > VornISO8601::latestYear) {
        plainString(VornISO8601::format(time)); // throws the formatter's own error for such a year
        return;
    }
    const hh_mm_ss<seconds> clock(time - day);
    char text[] = "0000-00-00T00:00:00Z";
    // Fills the digits from the right and pads with zeros: put(5, 7, 2) writes 7, then 0, which
    // reads 07.
    const auto put = [&text](std::size_t at, unsigned value, std::size_t width) {
        for (std::size_t i = width; i-- > 0; value /= 10) {
            text[at + i] = static_cast<char>('0' + value % 10);
        }
    };
    put(0, static_cast<unsigned>(year), 4);
    put(5, static_cast<unsigned>(ymd.month()), 2);
    put(8, static_cast<unsigned>(ymd.day()), 2);
    put(11, static_cast<unsigned>(clock.hours().count()), 2);
    put(14, static_cast<unsigned>(clock.minutes().count()), 2);
    put(17, static_cast<unsigned>(clock.seconds().count()), 2);
    plainString(std::string_view(text, sizeof text - 1));
}

void VaultJsonWriter::uuid(const VornUUID& value)
{
    // The 8-4-4-4-12 upper-case form, as VornUUID::string writes it, without a string per identifier.
    constexpr char upperDigits[] = "0123456789ABCDEF";
    char text[VornUUID::textLength];
    std::size_t at = 0;
    const VornUUID::Bytes& bytes = value.bytes();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes stand before bytes 4, 6, 8 and 10. The whole array is written below, so
        // textLength has to equal two characters per byte plus these four.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text[at++] = '-';
        }
        text[at++] = upperDigits[bytes[i] >> 4];
        text[at++] = upperDigits[bytes[i] & 0x0F];
    }
    plainString(std::string_view(text, sizeof text));
}

void VaultJsonWriter::stringArray(const std::vector<std::string>& values)
{
    beginArray();
    for (const std::string& value : values) {
        string(value);
    }
    endArray();
}
