#include "kelo/core/models/VaultJsonWriter.h"

#include <charconv>
#include <stdexcept>
#include <string>

#include "kelo/core/models/VaultEncodingError.h"
#include "vornkit/core/VornISO8601.h"
#include "vornkit/utilities/VornUtf8.h"

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

} // namespace

void VaultJsonWriter::raw(std::string_view bytes)
{
    if (m_out != nullptr) {
        m_out->append(bytes);
    }
    m_size += bytes.size();
}

void VaultJsonWriter::raw(char byte)
{
    if (m_out != nullptr) {
        m_out->push_back(static_cast<std::uint8_t>(byte));
    }
    ++m_size;
}

void VaultJsonWriter::separate()
{
    if (m_needsComma) {
        raw(',');
    }
    m_needsComma = false;
    if (!m_isObject.empty() && !m_isObject.back()) {
        ++m_elementCounts.back(); // a value starts in an array
    }
}

std::string VaultJsonWriter::currentPath() const
{
    std::string path;
    for (std::size_t level = 0; level < m_isObject.size(); ++level) {
        if (m_isObject[level]) {
            if (m_lastKeys[level].data() != nullptr) {
                path += (path.empty() ? "" : ".") + std::string(m_lastKeys[level]);
            }
        } else if (m_elementCounts[level] > 0) {
            path += "[" + std::to_string(m_elementCounts[level] - 1) + "]";
        }
    }
    return path;
}

void VaultJsonWriter::beginObject()
{
    separate();
    raw('{');
    m_lastKeys.emplace_back();
    m_isObject.push_back(true);
    m_elementCounts.push_back(0);
}

void VaultJsonWriter::endObject()
{
    if (m_isObject.empty() || !m_isObject.back()) {
        throw std::logic_error("JSON writer: endObject without an open object");
    }
    m_isObject.pop_back();
    m_lastKeys.pop_back();
    m_elementCounts.pop_back();
    raw('}');
    m_needsComma = true;
}

void VaultJsonWriter::beginArray()
{
    separate();
    raw('[');
    m_lastKeys.emplace_back();
    m_isObject.push_back(false);
    m_elementCounts.push_back(0);
}

void VaultJsonWriter::endArray()
{
    if (m_isObject.empty() || m_isObject.back()) {
        throw std::logic_error("JSON writer: endArray without an open array");
    }
    m_isObject.pop_back();
    m_lastKeys.pop_back();
    m_elementCounts.pop_back();
    raw(']');
    m_needsComma = true;
}

void VaultJsonWriter::key(std::string_view name)
{
    if (m_isObject.empty() || !m_isObject.back()) {
        throw std::logic_error("JSON writer: key outside an object");
    }
    std::string_view& last = m_lastKeys.back();
    if (last.data() != nullptr && !(last < name)) {
        throw std::logic_error("JSON writer: key \"" + std::string(name) + "\" out of sorted order");
    }
    last = name;
    string(name);
    raw(':');
    m_needsComma = false;
}

void VaultJsonWriter::string(std::string_view text)
{
    separate();
    raw('"');
    if (!VornUtf8::isValid(text)) {
        throw VaultEncodingError(currentPath());
    }
    std::size_t runStart = 0;
    std::size_t i = 0;
    const auto flush = [&] { raw(text.substr(runStart, i - runStart)); };
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80 || (byte >= 0x20 && byte != '"' && byte != '\\')) {
            ++i;
            continue;
        }
        flush();
        switch (byte) {
        case '\b': raw("\\b"); break;
        case '\t': raw("\\t"); break;
        case '\n': raw("\\n"); break;
        case '\f': raw("\\f"); break;
        case '\r': raw("\\r"); break;
        case '"': raw("\\\""); break;
        case '\\': raw("\\\\"); break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', hexDigits[byte >> 4], hexDigits[byte & 0x0F]};
            raw(std::string_view(escaped, sizeof escaped));
        }
        }
        ++i;
        runStart = i;
    }
    flush();
    raw('"');
    m_needsComma = true;
}

void VaultJsonWriter::integer(std::int64_t value)
{
    separate();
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

void VaultJsonWriter::date(std::chrono::sys_seconds time) { string(VornISO8601::format(time)); }

void VaultJsonWriter::uuid(const VornUUID& value) { string(value.string()); }

void VaultJsonWriter::stringArray(const std::vector<std::string>& values)
{
    beginArray();
    for (const std::string& value : values) {
        string(value);
    }
    endArray();
}
