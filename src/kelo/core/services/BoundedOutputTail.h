#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

// The last `limit` bytes of a stream of UTF-8 text, cut at a character boundary, and how many bytes were left out
// at the front. Appending costs amortised constant work per byte however much the stream holds.
class BoundedOutputTail {
public:
    explicit BoundedOutputTail(std::size_t limit) : m_limit(limit) {}

    void append(std::string_view text)
    {
        m_text.append(text);
        // Trimmed in steps, so a chatty child costs amortised constant work per byte.
        if (m_text.size() > 2 * m_limit + 4096) {
            trim();
        }
    }

    // The kept text; `dropped` receives the bytes left out. The tail is empty afterwards.
    [[nodiscard]] std::string take(std::size_t& dropped)
    {
        trim();
        dropped = std::exchange(m_dropped, 0);
        return std::exchange(m_text, {});
    }

private:
    void trim()
    {
        if (m_text.size() <= m_limit) {
            return;
        }
        std::size_t cut = m_text.size() - m_limit;
        while (cut < m_text.size() && (static_cast<unsigned char>(m_text[cut]) & 0xC0) == 0x80) {
            ++cut;
        }
        m_text.erase(0, cut);
        m_dropped += cut;
    }

    std::size_t m_limit;
    std::size_t m_dropped = 0;
    std::string m_text;
};
