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
#include <optional>
#include <string_view>

#include "vornkit/core/VornSecureBuffer.h"

// A strict reader of JSON text that decodes values where they lie: a string without escapes is a view of the
// text itself, so nothing but the records is built. It accepts only what the tree parser accepts. A one-pass
// reading gives up on forms it does not judge (a number beyond 64 bits, deep nesting, a byte order mark); an exact
// reading takes every form the tree parser takes, to its nesting bound, and gives up only on text that parser
// refuses.
class VaultStrictJsonReader {
public:
    // Text the reader does not decide itself: on a one-pass reading anything unusual, on an exact one a syntax
    // fault, whose exact error the tree parser names.
    struct Unusual {};
    [[noreturn]] static void unusual() { throw Unusual{}; }

    // On a one-pass reading, values of unknown keys are walked to at most this depth; deeper text is left to the
    // exact reading. The records themselves nest five deep.
    static constexpr int maximumUnknownDepth = 64;
    // On an exact reading, at most this many containers are open at once, as in the tree parser.
    static constexpr std::size_t maximumOpenContainers = 257;

    enum class Reading { onePass, exact };

    // A number as the tree parser takes it: one written without fraction or exponent that fits 64 bits (signed
    // when negative, unsigned otherwise) is that integer, any other a double.
    struct Number {
        enum class Kind { negativeInteger, nonNegativeInteger, floating };
        Kind kind = Kind::nonNegativeInteger;
        std::uint64_t magnitude = 0; // of an integer

        [[nodiscard]] bool isInteger() const noexcept { return kind != Kind::floating; }
    };

    // `readable` bytes from `begin` may be read; the text is `end - begin` of them. An exact reading passes over a
    // byte order mark at the start, as the tree parser does.
    VaultStrictJsonReader(const char* begin, const char* end, const char* readableEnd,
                          Reading reading = Reading::onePass)
        : m_at(begin), m_end(end), m_readableEnd(readableEnd), m_exact(reading == Reading::exact)
    {
        if (m_exact && m_end - m_at >= 3 && std::string_view(m_at, 3) == "\xEF\xBB\xBF") {
            m_at += 3;
        }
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
        enter();
        if (!take('}')) {
            do {
                const std::string_view key = string(m_key);
                expect(':');
                member(key);
            } while (take(','));
            expect('}');
        }
        --m_open;
    }

    template <typename Element>
    void array(Element&& element)
    {
        expect('[');
        enter();
        if (!take(']')) {
            do {
                element();
            } while (take(','));
            expect(']');
        }
        --m_open;
    }

    // How many elements the array ahead holds, for sizing a list before it is read: a quick look at its
    // structure that validates nothing (the reading does that). An array the text does not close counts the
    // elements up to its end. The reader does not move.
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
        return empty ? 0 : commas + 1;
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

    // A number as the tree parser takes it.
    [[nodiscard]] Number number()
    {
        (void)peek();
        return scanNumber();
    }

    // A 64-bit integer: anything else (2.5, 5432.0, -0, a number beyond 64 bits) is unusual.
    [[nodiscard]] std::int64_t integer()
    {
        const Number read = number();
        if (!read.isInteger() || (read.kind == Number::Kind::negativeInteger && read.magnitude == 0)) {
            unusual();
        }
        const std::optional<std::int64_t> value = signedValue(read);
        if (!value) {
            unusual();
        }
        return *value;
    }

    // The number's value when it is an integer a signed 64-bit integer holds (-0 is 0).
    [[nodiscard]] static std::optional<std::int64_t> signedValue(const Number& number) noexcept
    {
        constexpr std::uint64_t limit = std::uint64_t{1} << 63;
        switch (number.kind) {
        case Number::Kind::negativeInteger:
            return number.magnitude == limit ? std::numeric_limits<std::int64_t>::min()
                                             : -static_cast<std::int64_t>(number.magnitude);
        case Number::Kind::nonNegativeInteger:
            if (number.magnitude < limit) {
                return static_cast<std::int64_t>(number.magnitude);
            }
            return std::nullopt;
        case Number::Kind::floating: break;
        }
        return std::nullopt;
    }

    // Walks a value nobody reads, so text the strict parser would refuse is never accepted because it was skipped.
    void skip(int depth = 0)
    {
        switch (peek()) {
        case '{':
            if (!m_exact && depth >= maximumUnknownDepth) {
                unusual();
            }
            object([&](std::string_view) { skip(depth + 1); });
            return;
        case '[':
            if (!m_exact && depth >= maximumUnknownDepth) {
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
    void enter()
    {
        if (m_exact && m_open >= maximumOpenContainers) {
            unusual();
        }
        ++m_open;
    }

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

    // The JSON number grammar. An integer is read exactly; a one-pass reading refuses one beyond 64 bits, an exact
    // one takes it as the double it is. A double must be finite: one that only underflows is taken on an exact
    // reading, as the tree parser takes it as zero or near it.
    Number scanNumber()
    {
        Number number;
        const char* const start = m_at;
        const char* at = m_at;
        const bool negative = at < m_end && *at == '-';
        if (negative) {
            ++at;
        }
        if (at >= m_end || !isDigit(*at)) {
            unusual();
        }
        bool integral = true;
        bool fits = true;
        if (*at == '0') {
            ++at;
        } else {
            while (at < m_end && isDigit(*at)) {
                const auto digit = static_cast<std::uint64_t>(*at - '0');
                if (fits && number.magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                    fits = false;
                }
                number.magnitude = fits ? number.magnitude * 10 + digit : 0;
                ++at;
            }
        }
        if (at < m_end && *at == '.') {
            integral = false;
            ++at;
            if (at >= m_end || !isDigit(*at)) {
                unusual();
            }
            while (at < m_end && isDigit(*at)) {
                ++at;
            }
        }
        if (at < m_end && (*at == 'e' || *at == 'E')) {
            integral = false;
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
        if (negative && number.magnitude > (std::uint64_t{1} << 63)) {
            fits = false;
        }
        if (!m_exact && integral && !fits) {
            unusual();
        }
        if (integral && fits) {
            number.kind = negative ? Number::Kind::negativeInteger : Number::Kind::nonNegativeInteger;
        } else {
            double value = 0;
            const auto [end, error] = std::from_chars(start, at, value);
            const bool finite = error == std::errc() ||
                                (m_exact && error == std::errc::result_out_of_range && !beyondEveryDouble(start, at));
            if (!finite || end != at) {
                unusual();
            }
            number = Number{Number::Kind::floating, 0};
        }
        m_at = at;
        return number;
    }

    // Whether a number in the grammar that no double holds lies above them all rather than below: its first
    // significant digit stands at a positive power of ten.
    [[nodiscard]] static bool beyondEveryDouble(const char* at, const char* end) noexcept
    {
        if (*at == '-') {
            ++at;
        }
        std::int64_t wholeDigits = 0;
        std::int64_t firstSignificant = -1;
        std::int64_t digits = 0;
        const auto digit = [&](char c) {
            if (firstSignificant < 0 && c != '0') {
                firstSignificant = digits;
            }
            ++digits;
        };
        for (; at < end && isDigit(*at); ++at) {
            digit(*at);
            ++wholeDigits;
        }
        if (at < end && *at == '.') {
            for (++at; at < end && isDigit(*at); ++at) {
                digit(*at);
            }
        }
        std::int64_t exponent = 0;
        if (at < end && (*at == 'e' || *at == 'E')) {
            ++at;
            const bool negativeExponent = at < end && *at == '-';
            if (at < end && (*at == '+' || *at == '-')) {
                ++at;
            }
            for (; at < end && isDigit(*at); ++at) {
                exponent = std::min<std::int64_t>(exponent * 10 + (*at - '0'), 1'000'000'000);
            }
            exponent = negativeExponent ? -exponent : exponent;
        }
        return firstSignificant >= 0 && wholeDigits - 1 - firstSignificant + exponent > 0;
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
    bool m_exact;
    std::size_t m_open = 0; // containers open
    VornSecureBuffer m_key;
    VornSecureBuffer m_value;
};
