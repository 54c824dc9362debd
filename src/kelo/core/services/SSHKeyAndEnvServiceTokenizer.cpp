/*
 * Splits a command line in one pass over its graphemes, with three flags deciding whether each one
 * is text, syntax or a separator. Text gathers in a single buffer, which is flushed at unquoted
 * white space and once more at the end. For example, a"b c"d e gives the words "ab cd" and "e".
 */
#include "kelo/core/services/SSHKeyAndEnvServiceTokenizer.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

#include "vornkit/utilities/VornUnicodeText.h"

namespace SSHKeyAndEnvService {
namespace {

// A grapheme counts as white space when its first scalar has the White_Space property (so "\r\n" does).
bool isWhiteSpace(std::string_view grapheme)
{
    std::size_t offset = 0;
    UChar32 scalar = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(grapheme.data()), offset, grapheme.size(), scalar);
    return scalar >= 0 && u_hasBinaryProperty(scalar, UCHAR_WHITE_SPACE);
}

} // namespace

std::vector<std::string> tokenizeCommand(std::string_view commandLine)
{
    std::vector<std::string> words;
    std::string word;
    bool inSingle = false;
    bool inDouble = false;
    bool escaping = false;

    for (const std::string& character : VornUnicodeText::graphemes(commandLine)) {
        if (escaping) {
            word += character;
            escaping = false;
        } else if (character == "\\" && !inSingle) {
            // Inside double quotes too, the backslash goes and the next character is kept,
            // whatever it is; inside single quotes a backslash is plain text.
            escaping = true;
        } else if (character == "'" && !inDouble) {
            inSingle = !inSingle;
        } else if (character == "\"" && !inSingle) {
            inDouble = !inDouble;
        } else if (!inSingle && !inDouble && isWhiteSpace(character)) {
            if (!word.empty()) {
                words.push_back(std::move(word));
                // A moved-from string has an unspecified value, so it is cleared before the next
                // word.
                word.clear();
            }
        } else {
            word += character;
        }
    }
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

} // namespace SSHKeyAndEnvService
