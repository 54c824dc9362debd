#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vornkit/core/VornUUID.h"
#include "vornkit/security/VornSecureBuffer.h"

// Writes the vault's compact JSON straight into a wiping buffer, without building a JSON tree first: the tree
// of a large vault costs far more memory and time than the text. The output is byte for byte what
// VornJson::dumpCompact gives for the same values (no spaces, UTF-8 kept, control characters escaped as
// nlohmann does). Keys must be written in ascending byte order; a key out of order is a logic_error, so the
// sorted-key form cannot drift. Without a buffer the writer only counts, so the buffer can be sized first.
class VaultJsonWriter {
public:
    // Counts the bytes only.
    VaultJsonWriter() = default;
    // Appends to `out`.
    explicit VaultJsonWriter(VornSecureBuffer& out) : m_out(&out) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // `name` must outlive the object being written (a literal).
    void key(std::string_view name);

    // Invalid UTF-8 throws VaultEncodingError naming where it is (never the bytes).
    void string(std::string_view text);
    void integer(std::int64_t value);
    void boolean(bool value);
    void date(std::chrono::sys_seconds time);
    void uuid(const VornUUID& value);
    void stringArray(const std::vector<std::string>& values);

    // Bytes written (or counted) so far.
    [[nodiscard]] std::size_t size() const noexcept { return m_size; }

private:
    void raw(std::string_view bytes);
    void raw(char byte);
    void separate();
    [[nodiscard]] std::string currentPath() const;

    VornSecureBuffer* m_out = nullptr;
    std::size_t m_size = 0;
    bool m_needsComma = false;
    // The last key of each open object; empty for arrays.
    std::vector<std::string_view> m_lastKeys;
    std::vector<bool> m_isObject;
    // Values begun so far in each open array (unused for objects).
    std::vector<std::size_t> m_elementCounts;
};
