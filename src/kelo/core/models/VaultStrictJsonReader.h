#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "vornkit/core/VornSecureBuffer.h"

// A strict reader of JSON text that decodes values where they lie: a string without escapes is a view of the
// text itself, so nothing but the records is built. It accepts only what the tree parser accepts; for forms it
// does not judge (a number out of range, deep nesting) it gives up, and the tree decoding decides.
class VaultStrictJsonReader {
public:
    // Anything the reader does not decide itself; the caller's tree decoding then runs and names the exact error.
    struct Unusual {};
    [[noreturn]] static void unusual() { throw Unusual{}; }

    // Values of unknown keys are walked to at most this depth; deeper text goes to the tree decoding, which
    // applies the real nesting limit. The records themselves nest five deep.
    static constexpr int maximumUnknownDepth = 64;

    // `readable` bytes from `begin` may be read; the text is `end - begin` of them.
    VaultStrictJsonReader(const char* begin, const char* end, const char* readableEnd)
        : m_at(begin), m_end(end), m_readableEnd(readableEnd)
    {
    }

    [[nodiscard]] char peek()
    {
        skipSpace();
        return m_at < m_end ? *m_at : '\0';
    }
    void expect(char c)
    {
        if (peek() != c) {
            unusual();
        }
        ++m_at;
    }
    [[nodiscard]] bool take(char c)
    {
        if (peek() != c) {
            return false;
        }
        ++m_at;
        return true;
    }
    [[nodiscard]] bool atEnd()
    {
        skipSpace();
        return m_at == m_end;
    }

    // `member(key)` must read exactly one value. The key stays valid only until that value is read.
    template <typename Member>
    void object(Member&& member)
    {
        expect('{');
        if (take('}')) {
            return;
        }
        do {
            const std::string_view key = string(m_key);
            expect(':');
            member(key);
        } while (take(','));
        expect('}');
    }

    template <typename Element>
    void array(Element&& element)
    {
        expect('[');
        if (take(']')) {
            return;
        }
        do {
            element();
        } while (take(','));
        expect(']');
    }

    // How many elements the array ahead holds, for sizing a list before it is read: a quick look at its
    // structure that validates nothing (the reading does that). The reader does not move.
    [[nodiscard]] std::size_t countElements()
    {
        if (peek() != '[') {
            return 0;
        }
        std::size_t commas = 0;
        bool empty = true;
        int depth = 0;
        for (const char* at = m_at + 1; at < m_end; ++at) {
            switch (*at) {
            case '"':
                empty = false;
                for (at = plainRunEnd(at + 1); at < m_end && *at != '"'; at = plainRunEnd(at + 1)) {
                    if (*at == '\\') {
                        ++at; // the escaped byte
                    }
                }
                break;
            case '[':
            case '{': ++depth; empty = false; break;
            case ']':
            case '}':
                if (depth-- == 0) {
                    return empty ? 0 : commas + 1;
                }
                break;
            case ',': commas += depth == 0 ? 1 : 0; break;
            case ' ':
            case '\n':
            case '\r':
            case '\t': break;
            default: empty = false; break;
            }
        }
        return 0;
    }

    [[nodiscard]] std::size_t remainingBytes() const noexcept { return static_cast<std::size_t>(m_end - m_at); }

    // A string value; the view lasts until the next string is read.
    [[nodiscard]] std::string_view string() { return string(m_value); }

    [[nodiscard]] bool null()
    {
        if (peek() != 'n') {
            return false;
        }
        literal("null");
        return true;
    }

    [[nodiscard]] bool boolean()
    {
        switch (peek()) {
        case 't': literal("true"); return true;
        case 'f': literal("false"); return false;
        default: unusual();
        }
    }

    // Strict: 2.5, 5432.0, -0 and numbers beyond 64 bits are left to the tree decoding's errors.
    [[nodiscard]] std::int64_t integer()
    {
        (void)peek();
        const Number number = scanNumber();
        if (!number.integral || (number.negative && number.magnitude == 0)) {
            unusual();
        }
        constexpr std::uint64_t limit = std::uint64_t{1} << 63;
        if (number.negative) {
            if (number.magnitude > limit) {
                unusual();
            }
            return number.magnitude == limit ? std::numeric_limits<std::int64_t>::min()
                                             : -static_cast<std::int64_t>(number.magnitude);
        }
        if (number.magnitude >= limit) {
            unusual();
        }
        return static_cast<std::int64_t>(number.magnitude);
    }

    // Walks a value nobody reads, so text the strict parser would refuse is never accepted because it was skipped.
    void skip(int depth = 0)
    {
        switch (peek()) {
        case '{':
            if (depth >= maximumUnknownDepth) {
                unusual();
            }
            object([&](std::string_view) { skip(depth + 1); });
            return;
        case '[':
            if (depth >= maximumUnknownDepth) {
                unusual();
            }
            array([&] { skip(depth + 1); });
            return;
        case '"': (void)string(m_value); return;
        case 't':
        case 'f': (void)boolean(); return;
        case 'n': literal("null"); return;
        default: (void)scanNumber(); return;
        }
    }

private:
    struct Number {
        bool negative = false;
        bool integral = true;
        std::uint64_t magnitude = 0;
    };

    void skipSpace() noexcept
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t')) {
            ++m_at;
        }
    }

    void literal(std::string_view word)
    {
        if (static_cast<std::size_t>(m_end - m_at) < word.size() || std::string_view(m_at, word.size()) != word) {
            unusual();
        }
        m_at += word.size();
        // "truex" or "null1" are caught by whoever expects a delimiter next.
    }

    [[nodiscard]] static bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

    // The JSON number grammar. An integer is read exactly (or refused beyond 64 bits); a number with a fraction or
    // an exponent is accepted only if a double holds it.
    Number scanNumber()
    {
        Number number;
        const char* const start = m_at;
        const char* at = m_at;
        if (at < m_end && *at == '-') {
            number.negative = true;
            ++at;
        }
        if (at >= m_end || !isDigit(*at)) {
            unusual();
        }
        if (*at == '0') {
            ++at;
        } else {
            while (at < m_end && isDigit(*at)) {
                const auto digit = static_cast<std::uint64_t>(*at - '0');
                if (number.magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                    unusual();
                }
                number.magnitude = number.magnitude * 10 + digit;
                ++at;
            }
        }
        if (at < m_end && *at == '.') {
            number.integral = false;
            ++at;
            if (at >= m_end || !isDigit(*at)) {
                unusual();
            }
            while (at < m_end && isDigit(*at)) {
                ++at;
            }
        }
        if (at < m_end && (*at == 'e' || *at == 'E')) {
            number.integral = false;
            ++at;
            if (at < m_end && (*at == '+' || *at == '-')) {
                ++at;
            }
            if (at >= m_end || !isDigit(*at)) {
                unusual();
            }
            while (at < m_end && isDigit(*at)) {
                ++at;
            }
        }
        if (number.integral) {
            if (number.negative && number.magnitude > (std::uint64_t{1} << 63)) {
                unusual();
            }
        } else {
            double value = 0;
            const auto [end, error] = std::from_chars(start, at, value);
            if (error != std::errc() || end != at) {
                unusual();
            }
        }
        m_at = at;
        return number;
    }

    // The first byte at or after `from` that ends a plain run inside a string: a quote, a backslash or a control
    // character (the text's end if none).
    [[nodiscard]] const char* plainRunEnd(const char* from) const noexcept
    {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i control = _mm_set1_epi8(0x1F);
        // 16 bytes at a time: the padding after the text makes a whole block readable.
        while (from < m_end && m_readableEnd - from >= 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            const __m128i stops =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)),
                             _mm_cmpeq_epi8(_mm_max_epu8(block, control), control));
            const int mask = _mm_movemask_epi8(stops);
            if (mask != 0) {
                return std::min(from + __builtin_ctz(static_cast<unsigned>(mask)), m_end);
            }
            from += 16;
        }
#endif
        while (from < m_end) {
            const auto c = static_cast<unsigned char>(*from);
            if (c == '"' || c == '\\' || c < 0x20) {
                return from;
            }
            ++from;
        }
        return m_end;
    }

    [[nodiscard]] unsigned hexQuad()
    {
        if (m_end - m_at < 4) {
            unusual();
        }
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_at++;
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= static_cast<unsigned>(c - 'A' + 10);
            } else {
                unusual();
            }
        }
        return value;
    }

    static void appendUTF8(VornSecureBuffer& out, unsigned codePoint)
    {
        char bytes[4];
        std::size_t count = 0;
        if (codePoint < 0x80) {
            bytes[count++] = static_cast<char>(codePoint);
        } else if (codePoint < 0x800) {
            bytes[count++] = static_cast<char>(0xC0 | (codePoint >> 6));
            bytes[count++] = static_cast<char>(0x80 | (codePoint & 0x3F));
        } else if (codePoint < 0x10000) {
            bytes[count++] = static_cast<char>(0xE0 | (codePoint >> 12));
            bytes[count++] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            bytes[count++] = static_cast<char>(0x80 | (codePoint & 0x3F));
        } else {
            bytes[count++] = static_cast<char>(0xF0 | (codePoint >> 18));
            bytes[count++] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
            bytes[count++] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            bytes[count++] = static_cast<char>(0x80 | (codePoint & 0x3F));
        }
        out.append(std::string_view(bytes, count));
    }

    // After a backslash.
    void escape(VornSecureBuffer& out)
    {
        if (m_at >= m_end) {
            unusual();
        }
        switch (*m_at++) {
        case '"': out.push_back('"'); return;
        case '\\': out.push_back('\\'); return;
        case '/': out.push_back('/'); return;
        case 'b': out.push_back('\b'); return;
        case 'f': out.push_back('\f'); return;
        case 'n': out.push_back('\n'); return;
        case 'r': out.push_back('\r'); return;
        case 't': out.push_back('\t'); return;
        case 'u': break;
        default: unusual();
        }
        unsigned codePoint = hexQuad();
        if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) {
            unusual(); // a low surrogate alone
        }
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
            if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u') {
                unusual();
            }
            m_at += 2;
            const unsigned low = hexQuad();
            if (low < 0xDC00 || low > 0xDFFF) {
                unusual();
            }
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUTF8(out, codePoint);
    }

    std::string_view string(VornSecureBuffer& scratch)
    {
        if (peek() != '"') {
            unusual();
        }
        const char* const start = ++m_at;
        const char* stop = plainRunEnd(start);
        if (stop == m_end) {
            unusual();
        }
        if (*stop == '"') {
            m_at = stop + 1;
            return {start, static_cast<std::size_t>(stop - start)};
        }
        scratch.resize(0);
        m_at = start;
        for (;;) {
            stop = plainRunEnd(m_at);
            if (stop == m_end) {
                unusual();
            }
            scratch.append(std::string_view(m_at, static_cast<std::size_t>(stop - m_at)));
            m_at = stop + 1;
            if (*stop == '"') {
                return scratch.view();
            }
            if (*stop != '\\') {
                unusual(); // a raw control character
            }
            escape(scratch);
        }
    }

    const char* m_at;
    const char* m_end;
    const char* m_readableEnd;
    VornSecureBuffer m_key;
    VornSecureBuffer m_value;
};
