/*
 * Trims text and compares or lower-cases it by Unicode rules through ICU. The results do not
 * depend on the system's language. ICU takes 32-bit lengths, so inputs must stay below 2 GiB.
 */
#include "vornkit/ai/VornAIText.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "vornkit/utilities/VornPlainText.h"

namespace VornAIText {

std::string trimmed(std::string_view text)
{
    return std::string(VornPlainText::trimWhitespaceAndNewlines(text));
}

VornSecureBuffer trimmedSecret(std::string_view text)
{
    return VornSecureBuffer(VornPlainText::trimWhitespaceAndNewlines(text));
}

std::string lowercased(std::string_view text)
{
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    const auto left = icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())));
    const auto right = icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), static_cast<int32_t>(b.size())));
    return left.caseCompare(right, U_FOLD_CASE_DEFAULT) == 0;
}

} // namespace VornAIText
