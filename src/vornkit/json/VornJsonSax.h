#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vornkit/json/VornJson.h"

// What the plain and the streaming parser share: how deep a document may nest, and how the library's parse
// errors reach the caller.
namespace VornJson::detail {

// A container may open inside at most this many open ones.
inline constexpr std::size_t maximumDepth = 256;

// Thrown by a builder as soon as nesting goes too deep, before a tree (or the parser's own stacks) grows with the
// input.
struct TooDeep {};

// `value`, the double nearest to the number written as `text`, unless that double is a whole number and the
// written one is not (1e-999999, 1.00000000000000000001): then the neighbour on the written number's side, so that
// a whole-number read refuses it as the fraction it is. A double read changes by one unit in the last place at most.
// From 2^52 on no double has a fraction: a fraction written there (4503599627370496.5) becomes an infinity of its
// sign, out of range for every strict read rather than silently whole.
[[nodiscard]] double keepingFraction(double value, std::string_view text);

// The library's tree builder, but a string or key that fills the reader's decoded text is moved into the tree, not
// copied: a long value is held once. One in a roomier buffer is copied, so the tree's strings stay near their size
// and the reader keeps its buffer.
class TreeBuilder {
public:
    explicit TreeBuilder(Json& root) : m_root(root) {}

    bool null() { return place(nullptr); }
    bool boolean(bool value) { return place(value); }
    bool number_integer(Json::number_integer_t value) { return place(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return place(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text)
    {
        return place(keepingFraction(value, text));
    }
    bool string(Json::string_t& value) { return place(taken(value)); }
    bool binary(Json::binary_t& value) { return place(std::move(value)); }
    bool key(Json::string_t& value)
    {
        // A repeated key keeps its place; the later value replaces the earlier.
        const auto member = m_open.back()->get_ref<Json::object_t&>().try_emplace(taken(value)).first;
        m_key = &member->first;
        m_member = &member->second;
        return true;
    }
    // The key the last member was placed under, as the tree holds it.
    [[nodiscard]] const Json::string_t& lastKey() const { return *m_key; }
    bool start_object(std::size_t)
    {
        place(Json::value_t::object);
        m_open.push_back(m_placed);
        return true;
    }
    bool start_array(std::size_t)
    {
        place(Json::value_t::array);
        m_open.push_back(m_placed);
        return true;
    }
    bool end_object()
    {
        m_open.pop_back();
        return true;
    }
    bool end_array()
    {
        m_open.pop_back();
        return true;
    }
    template <typename Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        throw error;
    }

private:
    static Json::string_t taken(Json::string_t& value)
    {
        if (value.capacity() - value.size() > value.size() / 8) {
            return value;
        }
        return std::move(value);
    }

    template <typename Value>
    bool place(Value&& value)
    {
        if (m_open.empty()) {
            m_root = Json(std::forward<Value>(value));
            m_placed = &m_root;
        } else if (Json& parent = *m_open.back(); parent.is_array()) {
            Json::array_t& elements = parent.get_ref<Json::array_t&>();
            elements.emplace_back(std::forward<Value>(value));
            m_placed = &elements.back();
        } else {
            *m_member = Json(std::forward<Value>(value));
            m_placed = m_member;
        }
        return true;
    }

    Json& m_root;
    // The containers open, outermost first; a parent array grows only while its earlier elements are closed.
    std::vector<Json*> m_open;
    const Json::string_t* m_key = nullptr;
    Json* m_member = nullptr;
    Json* m_placed = nullptr;
};

// The library's reader keeps every character it read since the last string, number or literal, for its error
// messages (which are not used here, only the position is): a long run of brackets, commas and spaces, such as
// 21M empty records, would be held whole once more. This input keeps that text to its last few characters.
// It also follows the strings it passes through: once a long string fills the reader's decoded text, that text
// is given room for exactly the rest of the string, so a long value never stands in a buffer doubled past it nor
// is copied from one doubling to the next.
class TrimmingInput {
public:
    using char_type = char;

    TrimmingInput(const char* begin, const char* end) : m_at(begin), m_end(end) {}

    // The reader's raw text of its current token and the decoded text of its current string, once the reader
    // exists.
    void trims(std::vector<char>& tokenText, Json::string_t& decodedText)
    {
        m_tokenText = &tokenText;
        m_decodedText = &decodedText;
    }

    std::char_traits<char>::int_type get_character()
    {
        if (m_tokenText != nullptr && m_tokenText->size() >= trimAt) {
            // The reader steps back at most one character, taking it off the end of this text.
            m_tokenText->erase(m_tokenText->begin(), m_tokenText->end() - kept);
        }
        if (m_at == m_end) {
            return std::char_traits<char>::eof();
        }
        follow(*m_at);
        return std::char_traits<char>::to_int_type(*m_at++);
    }

private:
    static constexpr std::size_t trimAt = 4096;
    static constexpr std::ptrdiff_t kept = 16;
    // A decoded string shorter than this grows as any string does.
    static constexpr std::size_t sizedFrom = 4096;
    // The most bytes one character of a string adds to the decoded text.
    static constexpr std::size_t widestCharacter = 4;

    enum class Place { outside, inString, afterBackslash, inHexDigits };

    // Where `c`, the next character handed to the reader, stands. Each character is handed over once, in order
    // (the reader steps back by keeping its current one), so a quote outside a string always opens one.
    void follow(char c)
    {
        switch (m_place) {
        case Place::outside:
            if (c == '"') {
                m_place = Place::inString;
            }
            return;
        case Place::afterBackslash:
            m_place = c == 'u' ? Place::inHexDigits : Place::inString;
            m_hexDigitsLeft = 4;
            return;
        case Place::inHexDigits:
            if (--m_hexDigitsLeft == 0) {
                m_place = Place::inString;
            }
            return;
        case Place::inString:
            if (c == '"') {
                m_place = Place::outside;
                return;
            }
            // At a character's start the decoded text holds everything before it, but for the first half of a
            // surrogate pair, which decodedLength counts with the second.
            if (m_decodedText != nullptr && m_decodedText->size() >= sizedFrom &&
                m_decodedText->capacity() - m_decodedText->size() < widestCharacter) {
                makeRoomForRest();
            }
            if (c == '\\') {
                m_place = Place::afterBackslash;
            }
            return;
        }
    }

    void makeRoomForRest()
    {
        const std::size_t total = m_decodedText->size() + decodedLength(m_at, m_end);
        if (total <= m_decodedText->capacity()) {
            return;
        }
        // reserve() on the buffer itself would still round up to twice its capacity.
        Json::string_t sized;
        sized.reserve(total);
        sized.append(*m_decodedText);
        m_decodedText->swap(sized);
    }

    // How many bytes the string's characters from `at` up to its closing quote (or the end) decode to; exact for a
    // string the reader takes, and only a hint otherwise.
    static std::size_t decodedLength(const char* at, const char* end)
    {
        std::size_t length = 0;
        while (at != end && *at != '"') {
            if (*at != '\\') {
                ++length;
                ++at;
                continue;
            }
            if (end - at >= 6 && at[1] == 'u') {
                length += utf8Length(at + 2);
                at += 6;
            } else {
                ++length;
                at += std::min<std::ptrdiff_t>(2, end - at);
            }
        }
        return length;
    }

    // The UTF-8 length of the code unit spelled by the four hex digits at `digits`; a surrogate pair's four bytes
    // are counted with its second half.
    static std::size_t utf8Length(const char* digits)
    {
        unsigned unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char d = digits[i];
            const unsigned value = d >= '0' && d <= '9'   ? static_cast<unsigned>(d - '0')
                                   : d >= 'a' && d <= 'f' ? static_cast<unsigned>(d - 'a' + 10)
                                   : d >= 'A' && d <= 'F' ? static_cast<unsigned>(d - 'A' + 10)
                                                          : 0U;
            unit = unit * 16 + value;
        }
        if (unit < 0x80) {
            return 1;
        }
        if (unit < 0x800) {
            return 2;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            return 0;
        }
        return unit >= 0xDC00 && unit <= 0xDFFF ? 4 : 3;
    }

    const char* m_at;
    const char* m_end;
    std::vector<char>* m_tokenText = nullptr;
    Json::string_t* m_decodedText = nullptr;
    Place m_place = Place::outside;
    int m_hexDigitsLeft = 0;
};

using TrimmingLexer = nlohmann::detail::lexer<Json, TrimmingInput>;
using TrimmingParser = nlohmann::detail::parser<Json, TrimmingInput>;

// The library gives no access to the reader inside its parser; naming private members in an explicit
// instantiation is allowed, and a friend defined there hands the member pointers out.
template <typename Tag, typename Tag::Type member>
struct PrivateMember {
    friend typename Tag::Type memberPointer(Tag) { return member; }
};
struct ParserLexer {
    using Type = TrimmingLexer TrimmingParser::*;
    friend Type memberPointer(ParserLexer);
};
struct LexerInput {
    using Type = TrimmingInput TrimmingLexer::*;
    friend Type memberPointer(LexerInput);
};
struct LexerTokenText {
    using Type = std::vector<char> TrimmingLexer::*;
    friend Type memberPointer(LexerTokenText);
};
struct LexerDecodedText {
    using Type = Json::string_t TrimmingLexer::*;
    friend Type memberPointer(LexerDecodedText);
};
template struct PrivateMember<ParserLexer, &TrimmingParser::m_lexer>;
template struct PrivateMember<LexerInput, &TrimmingLexer::ia>;
template struct PrivateMember<LexerTokenText, &TrimmingLexer::token_string>;
template struct PrivateMember<LexerDecodedText, &TrimmingLexer::token_buffer>;

// Runs the library's event parser over `text` into `builder`; its errors, and TooDeep, become Error with key "".
template <typename Builder>
void saxParse(std::string_view text, Builder& builder)
{
    // The reader reads the first token as it is made, before its kept text can be trimmed, so leading white space
    // is passed over here and counted back into an error's position. A byte order mark counts only at the start.
    const std::size_t start = text.find_first_not_of(" \t\n\r");
    const std::size_t skipped = start == std::string_view::npos ? text.size() : (text[start] == '\xEF' ? 0 : start);
    try {
        TrimmingParser parser(TrimmingInput(text.data() + skipped, text.data() + text.size()));
        TrimmingLexer& lexer = parser.*memberPointer(ParserLexer {});
        (lexer.*memberPointer(LexerInput {}))
            .trims(lexer.*memberPointer(LexerTokenText {}), lexer.*memberPointer(LexerDecodedText {}));
        parser.sax_parse(&builder, true);
    } catch (const TooDeep&) {
        throw Error("", "nested too deeply");
    } catch (const nlohmann::json::parse_error& e) {
        throw Error("", std::string("not valid JSON at byte ") + std::to_string(e.byte + skipped));
    } catch (const nlohmann::json::out_of_range&) {
        // 1e999 and the like: valid JSON text, but no double holds it.
        throw Error("", "number too large");
    } catch (const nlohmann::json::exception&) {
        throw Error("", "not valid JSON");
    }
}

} // namespace VornJson::detail
