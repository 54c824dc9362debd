#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vornkit/json/VornJson.h"

// What the plain and the streaming parser share: how deep a document may nest, and how the library's parse
// errors reach the caller.
namespace VornJson::detail {

// A container may open inside at most this many open ones.
inline constexpr std::size_t maximumDepth = 256;

// Thrown by a builder as soon as nesting goes too deep, before a tree (or the parser's own stacks) grows with the
// input.
struct TooDeep {};

// Runs the library's event parser over `text` into `builder`; its errors, and TooDeep, become Error with key "".
template <typename Builder>
void saxParse(std::string_view text, Builder& builder)
{
    try {
        Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const TooDeep&) {
        throw Error("", "nested too deeply");
    } catch (const nlohmann::json::parse_error& e) {
        throw Error("", std::string("not valid JSON at byte ") + std::to_string(e.byte));
    } catch (const nlohmann::json::out_of_range&) {
        // 1e999 and the like: valid JSON text, but no double holds it.
        throw Error("", "number too large");
    } catch (const nlohmann::json::exception&) {
        throw Error("", "not valid JSON");
    }
}

} // namespace VornJson::detail
