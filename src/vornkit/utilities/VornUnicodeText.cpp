/*
 * Converts between UTF-8, scalars and ICU strings, and builds normalisation, comparison, case
 * mapping and grapheme splitting on that. Non-ASCII text is decoded into an ICU string,
 * transformed and encoded back; normalising and case mapping answer pure ASCII directly. Canonical
 * comparison works on NFC forms. Splitting borrows the thread's shared break iterator and detaches
 * it from the text afterwards. ICU failures in normalising and splitting are thrown as
 * std::logic_error.
 */
#include "vornkit/utilities/VornUnicodeText.h"

#include "vornkit/utilities/VornCharacterBreaks.h"
#include "vornkit/utilities/VornPlainText.h"

#include <stdexcept>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace VornUnicodeText {

namespace {

icu::UnicodeString fromUtf8(std::string_view text)
{
    // ICU replaces malformed bytes with U+FFFD, so a round trip does not give them back.
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// ICU owns this shared instance, so it is handed out by reference and must not be deleted.
const icu::Normalizer2& nfcNormalizer()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || normalizer == nullptr) {
        throw std::logic_error("ICU NFC data unavailable");
    }
    return *normalizer;
}

icu::UnicodeString normalized(const icu::UnicodeString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out = nfcNormalizer().normalize(text, status);
    if (U_FAILURE(status)) {
        throw std::logic_error("ICU NFC normalisation failed");
    }
    return out;
}

bool isAscii(std::string_view text) noexcept
{
    for (char c : text) {
        // Every byte of a multi-byte UTF-8 sequence has its top bit set, so testing bytes is
        // enough.
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

bool isWhitespaceOrNewline(char32_t c) noexcept
{
    // The same set the trims use: Unicode's White_Space property.
    return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

std::u32string scalars(std::string_view text)
{
    std::u32string out;
    // Each scalar uses up at least one byte, so this capacity is enough for the whole loop.
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // Malformed input gives a negative value, but the index has still moved on, so the loop
        // goes on behind it.
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

std::string utf8(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        uint8_t buffer[U8_MAX_LENGTH];
        int32_t length = 0;
        UBool error = false;
        U8_APPEND(buffer, length, U8_MAX_LENGTH, static_cast<UChar32>(c), error);
        // Set for surrogates and values above U+10FFFF; the three bytes written instead are
        // U+FFFD.
        if (error) {
            out.append("\xEF\xBF\xBD");
        } else {
            out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
        }
    }
    return out;
}

std::string trimmed(std::string_view text)
{
    return std::string(VornPlainText::trimWhitespaceAndNewlines(text));
}

// Without a copy: it is asked of secrets (one-time code URIs) on every list change, and a copy would be freed unwiped.
bool isBlank(std::string_view text) { return VornPlainText::trimWhitespaceAndNewlines(text).empty(); }

std::string nfc(std::string_view text)
{
    // NFC leaves ASCII unchanged, so the text is its own answer.
    if (isAscii(text)) {
        return std::string(text);
    }
    return toUtf8(normalized(fromUtf8(text)));
}

bool canonicallyEqual(std::string_view a, std::string_view b)
{
    if (a == b) {
        return true;
    }
    // Two ASCII texts are already in NFC, so differing bytes settle it. One ASCII side is not
    // enough: the Kelvin sign U+212A normalises to the plain letter K.
    if (isAscii(a) && isAscii(b)) {
        return false;
    }
    return nfc(a) == nfc(b);
}

int canonicalCompare(std::string_view a, std::string_view b)
{
    // UTF-8 byte order is scalar-value order.
    const std::string left = nfc(a);
    const std::string right = nfc(b);
    // std::string compares its characters as unsigned bytes, so non-ASCII text sorts behind ASCII.
    const int c = left.compare(right);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ASCII text maps as ASCII in the root locale: ICU is not even loaded for it (a command word, a field name).
std::string lowercased(std::string_view text)
{
    if (isAscii(text)) {
        return VornPlainText::asciiLower(text);
    }
    icu::UnicodeString s = fromUtf8(text);
    // The root locale keeps the result the same for every user; Turkish rules would turn "I" into
    // a dotless i.
    s.toLower(icu::Locale::getRoot());
    return toUtf8(s);
}

std::string uppercased(std::string_view text)
{
    if (isAscii(text)) {
        return VornPlainText::asciiUpper(text);
    }
    icu::UnicodeString s = fromUtf8(text);
    s.toUpper(icu::Locale::getRoot());
    return toUtf8(s);
}

std::string caseFolded(std::string_view text)
{
    if (isAscii(text)) {
        return VornPlainText::asciiLower(text);
    }
    icu::UnicodeString s = fromUtf8(text);
    s.foldCase(U_FOLD_CASE_DEFAULT);
    // Folding can leave text that is no longer in NFC, so normalising comes last. The full folding
    // may also lengthen text: "Straße" becomes "strasse".
    return toUtf8(normalized(s));
}

std::vector<std::string> graphemes(std::string_view text)
{
    std::vector<std::string> out;
    if (text.empty()) {
        return out;
    }
    // The iterator refers to this string without copying it, so it must live until the iterator is
    // detached below.
    const icu::UnicodeString s = fromUtf8(text);
    icu::BreakIterator* it = vornCharacterBreaks();
    if (it == nullptr || !vornSetCharacterBreakText(*it, s)) {
        throw std::logic_error("ICU character break iterator unavailable");
    }
    int32_t start = it->first();
    // Boundaries are UTF-16 offsets into s: "e", a combining acute and "x" give 0, 2 and 3, so two
    // pieces come out.
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        out.push_back(toUtf8(s.tempSubStringBetween(start, end)));
    }
    // The iterator is this thread's: it keeps no reference to a text that is gone.
    it->setText(icu::UnicodeString());
    return out;
}

std::string prefixGraphemes(std::string_view text, std::size_t count)
{
    std::string out;
    std::size_t taken = 0;
    // The whole text is split even for a small count; a count above the number of graphemes
    // returns them all.
    for (const std::string& g : graphemes(text)) {
        if (taken == count) {
            break;
        }
        out += g;
        ++taken;
    }
    return out;
}

bool isNumberCharacter(std::string_view grapheme)
{
    const std::u32string s = scalars(grapheme);
    if (s.empty()) {
        return false;
    }
    // The first scalar alone decides, so a digit with a combining mark counts. Any numeric type
    // will do, which includes fractions such as ½ and Roman numerals such as Ⅷ.
    return u_getIntPropertyValue(static_cast<UChar32>(s.front()), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

} // namespace VornUnicodeText
