/*
 * Append-only character buffer: append asks reserve for room, and reserve moves the text to a
 * larger block before release wipes and frees the old one.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "vornkit/security/VornSecureBuffer.h"

// Text taken out of escapes. It may hold a secret, so every buffer it outgrows and the last one are wiped.
class VaultWipingText {
public:
    VaultWipingText() = default;
    VaultWipingText(const VaultWipingText&) = delete;
    VaultWipingText& operator=(const VaultWipingText&) = delete;
    ~VaultWipingText() { release(); }

    // Keeps the block and its bytes; they stay until overwritten or wiped by release.
    void clear() noexcept { m_size = 0; }
    void append(const char* from, std::size_t count)
    {
        if (count == 0) {
            return;
        }
        reserve(m_size + count);
        std::memcpy(m_data + m_size, from, count);
        m_size += count;
    }
    void push(char c) { append(&c, 1); }
    // Valid only until an append has to grow the buffer.
    [[nodiscard]] std::string_view view() const noexcept { return {m_data, m_size}; }

private:
    void reserve(std::size_t wanted)
    {
        if (wanted <= m_capacity) {
            return;
        }
        // With 256 bytes full, one more gives max(257, 512, 256) = 512.
        const std::size_t capacity = std::max<std::size_t>({wanted, m_capacity * 2, 256});
        char* grown = new char[capacity];
        if (m_size > 0) {
            std::memcpy(grown, m_data, m_size);
        }
        // Comes after the copy, whose source it frees, and before the assignments, as it resets
        // both members.
        release();
        m_data = grown;
        m_capacity = capacity;
    }
    void release() noexcept
    {
        if (m_data != nullptr) {
            // Covers the whole capacity, since old text can lie beyond m_size after clear.
            vornSecureWipe(m_data, m_capacity);
            delete[] m_data;
            m_data = nullptr;
        }
        m_capacity = 0;
    }

    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};
