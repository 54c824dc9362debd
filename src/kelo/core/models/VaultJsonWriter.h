#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vornkit/core/VornUUID.h"

// Writes the vault's compact JSON straight into the caller's buffer, without building a JSON tree first: the tree
// of a large vault costs far more memory and time than the text. The output is byte for byte what
// VornJson::dumpCompact gives for the same values (no spaces, UTF-8 kept, control characters escaped as
// nlohmann does). Keys must be written in ascending byte order; a key out of order is a logic_error, so the
// sorted-key form cannot drift. Without a buffer the writer only counts, so the buffer can be sized first; with a
// window it writes the text in pieces, so the whole text never has to be held at once.
class VaultJsonWriter {
public:
    // Receives a filled part of the window; the window is written again once this returns, so the receiver may
    // change the bytes in place (encrypt them) but must not keep the span.
    using Flush = std::function<void(std::span<std::uint8_t> piece)>;

    // Counts the bytes only.
    VaultJsonWriter() = default;
    // Writes into `out`, which a counting pass over the same values sized: a byte past its end is a logic_error.
    // That pass has checked the keys' order, so this one does not.
    explicit VaultJsonWriter(std::span<std::uint8_t> out)
        : m_begin(out.data()), m_cursor(out.data()), m_end(out.data() + out.size())
    {
    }
    // Writes into `window` (not empty) and hands each full window to `flush`; `finish` hands on the rest. As with
    // a buffer, a counting pass over the same values must have checked them first.
    VaultJsonWriter(std::span<std::uint8_t> window, Flush flush);

    // Hands the part of the window written since the last flush to the flush callback; nothing without a window.
    void finish();

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // `name` must outlive the object being written (a literal) and be plain ASCII needing no escape.
    void key(std::string_view name);
    // The same for a key whose order and form were checked when the program was compiled (a record's fields).
    void checkedKey(std::string_view name);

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
    struct Level {
        // The last key written; empty for arrays.
        std::string_view lastKey;
        // Values begun so far (arrays only).
        std::size_t elementCount = 0;
        bool isObject = false;
    };

    [[nodiscard]] bool counting() const noexcept { return m_cursor == nullptr; }
    // Called for every few bytes of a large vault, so kept inline: a bounds check and a copy. Most pieces are a
    // few bytes long; copied with fixed-size moves they need no call into the library.
    void raw(std::string_view bytes)
    {
        const std::size_t n = bytes.size();
        if (m_cursor != nullptr) {
            if (n > static_cast<std::size_t>(m_end - m_cursor)) {
                spill(bytes);
                m_size += n;
                return;
            }
            const char* from = bytes.data();
            std::uint8_t* to = m_cursor;
            if (n > 16) {
                std::memcpy(to, from, n);
            } else if (n >= 8) {
                std::memcpy(to, from, 8);
                std::memcpy(to + n - 8, from + n - 8, 8);
            } else if (n >= 4) {
                std::memcpy(to, from, 4);
                std::memcpy(to + n - 4, from + n - 4, 4);
            } else if (n > 0) {
                to[0] = static_cast<std::uint8_t>(from[0]);
                to[n / 2] = static_cast<std::uint8_t>(from[n / 2]);
                to[n - 1] = static_cast<std::uint8_t>(from[n - 1]);
            }
            m_cursor += n;
        }
        m_size += n;
    }
    void raw(char byte) { raw(std::string_view(&byte, 1)); }
    // A value that needs no escaping (a date, an identifier), in quotes.
    void plainString(std::string_view text)
    {
        separate();
        raw('"');
        raw(text);
        raw('"');
        m_needsComma = true;
    }
    // A piece longer than the room left: fills the window, flushes it and goes on; without a window an error.
    void spill(std::string_view bytes);
    void separate()
    {
        if (m_needsComma) {
            raw(',');
        }
        m_needsComma = false;
        if (!m_levels.empty() && !m_levels.back().isObject) {
            ++m_levels.back().elementCount; // a value starts in an array
        }
    }
    void open(char bracket, bool isObject);
    void close(char bracket, bool isObject);
    [[nodiscard]] std::string currentPath() const;

    std::uint8_t* m_begin = nullptr;
    std::uint8_t* m_cursor = nullptr;
    std::uint8_t* m_end = nullptr;
    std::size_t m_size = 0;
    bool m_needsComma = false;
    std::vector<Level> m_levels;
    Flush m_flush;
};
