#pragma once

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

// The library's reader keeps every character it read since the last string, number or literal, for its error
// messages (which are not used here, only the position is): a long run of brackets, commas and spaces, such as
// 21M empty records, would be held whole once more. This input keeps that text to its last few characters.
class TrimmingInput {
public:
    using char_type = char;

    TrimmingInput(const char* begin, const char* end) : m_at(begin), m_end(end) {}

    // The reader's text of its current token, once the reader exists.
    void trims(std::vector<char>& tokenText) { m_tokenText = &tokenText; }

    std::char_traits<char>::int_type get_character()
    {
        if (m_tokenText != nullptr && m_tokenText->size() >= trimAt) {
            // The reader steps back at most one character, taking it off the end of this text.
            m_tokenText->erase(m_tokenText->begin(), m_tokenText->end() - kept);
        }
        if (m_at == m_end) {
            return std::char_traits<char>::eof();
        }
        return std::char_traits<char>::to_int_type(*m_at++);
    }

private:
    static constexpr std::size_t trimAt = 4096;
    static constexpr std::ptrdiff_t kept = 16;

    const char* m_at;
    const char* m_end;
    std::vector<char>* m_tokenText = nullptr;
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
template struct PrivateMember<ParserLexer, &TrimmingParser::m_lexer>;
template struct PrivateMember<LexerInput, &TrimmingLexer::ia>;
template struct PrivateMember<LexerTokenText, &TrimmingLexer::token_string>;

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
        (lexer.*memberPointer(LexerInput {})).trims(lexer.*memberPointer(LexerTokenText {}));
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
