/*
 * Splits UTF-8 text into user-perceived characters and answers questions about them in byte
 * offsets. An object finds its character boundaries once, in the constructor, and its other
 * methods look them up in that sorted list. The static helpers with a limit or a count from the
 * end build no list and walk the break iterator only as far as they need. Plain ASCII text skips
 * ICU, since there each byte is a character.
 */
#include "vornkit/localization/VornGraphemeText.h"

#include "vornkit/utilities/VornCharacterBreaks.h"

#include <unicode/utext.h>

#include <algorithm>
#include <cstdint>

namespace {

// Runs `walk` with this thread's character break iterator set on `text`, or gives `fallback` when the text is
// ASCII without CR (every byte one character) or ICU cannot serve.
template <typename Walk, typename Fallback>
auto withBreaks(std::string_view text, Walk&& walk, Fallback&& fallback)
{
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != '\r';
    });
    // The iterator is shared by later calls on this thread, so `walk` must not keep it or call
    // anything that sets another text on it.
    icu::BreakIterator* iterator = ascii ? nullptr : vornCharacterBreaks();
    if (iterator == nullptr) {
        return fallback();
    }
    UErrorCode status = U_ZERO_ERROR;
    // The UText refers to the caller's bytes without copying them, so they must stay valid until
    // it is closed.
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        utext_close(utext);
        return fallback();
    }
    iterator->setText(utext, status);
    // The result is held by value because the iterator is detached before the return. `walk` and
    // `fallback` must return the same type.
    const auto result = walk(*iterator);
    // Detach the iterator from the text before it goes away.
    iterator->setText(icu::UnicodeString());
    utext_close(utext);
    return result;
}

} // namespace

VornGraphemeText::VornGraphemeText(std::string_view text) : m_text(text)
{
    // A character takes at least one byte, so size + 1 entries are enough.
    m_boundaries.reserve(text.size() + 1);
    // The leading 0 is there even for an empty text, so count(), the number of entries less one,
    // gives 0 and does not wrap.
    m_boundaries.push_back(0);
    if (text.empty()) {
        return;
    }
    bool ascii = std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != '\r';
    });
    icu::BreakIterator* iterator = ascii ? nullptr : vornCharacterBreaks();
    if (iterator == nullptr) {
        // ASCII without CR: every byte is one character (CR LF would be one).
        for (std::size_t i = 1; i <= text.size(); ++i) {
            m_boundaries.push_back(i);
        }
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        utext_close(utext);
        // Without ICU the bytes stand in for characters, which keeps every offset within the text.
        for (std::size_t i = 1; i <= text.size(); ++i) {
            m_boundaries.push_back(i);
        }
        return;
    }
    iterator->setText(utext, status);
    // Positions are byte offsets because the UText is UTF-8. An "e" with a two-byte combining
    // accent followed by "x" gives the boundaries 0, 3 and 4, so two characters.
    for (int32_t position = iterator->next(); position != icu::BreakIterator::DONE; position = iterator->next()) {
        m_boundaries.push_back(static_cast<std::size_t>(position));
    }
    // Detach the iterator from the text before it goes away.
    iterator->setText(icu::UnicodeString());
    utext_close(utext);
    // The list must end at the text's size: last and hasSuffix rely on it as the end of the last
    // character.
    if (m_boundaries.back() != text.size()) {
        m_boundaries.push_back(text.size());
    }
}

bool VornGraphemeText::isBoundary(std::size_t offset) const noexcept
{
    return std::binary_search(m_boundaries.begin(), m_boundaries.end(), offset);
}

std::string_view VornGraphemeText::first(std::size_t n) const noexcept
{
    // Entry n is where the n-th character ends; capping n at count() keeps the index in range.
    return m_text.substr(0, m_boundaries[std::min(n, count())]);
}

std::string_view VornGraphemeText::last(std::size_t n) const noexcept
{
    return m_text.substr(m_boundaries[count() - std::min(n, count())]);
}

bool VornGraphemeText::hasPrefix(std::string_view prefix) const noexcept
{
    // The boundary test refuses "e" as a prefix of "e" with a combining accent, though the bytes
    // agree. A prefix longer than the text fails the comparison, since substr stops at the end.
    return m_text.substr(0, prefix.size()) == prefix && isBoundary(prefix.size());
}

bool VornGraphemeText::hasSuffix(std::string_view suffix) const noexcept
{
    // The size test comes first so that the subtractions after it cannot wrap.
    return suffix.size() <= m_text.size() && m_text.substr(m_text.size() - suffix.size()) == suffix &&
           isBoundary(m_text.size() - suffix.size());
}

std::size_t VornGraphemeText::find(std::string_view needle, std::size_t from, std::size_t to) const noexcept
{
    to = std::min(to, m_text.size());
    // from > to is tested first, or to - from would wrap.
    if (from > to || needle.size() > to - from) {
        return std::string_view::npos;
    }
    // Cutting the text at `to` keeps a match from running past it, while offsets still count from
    // the start of the text.
    const std::string_view window = m_text.substr(0, to);
    // A candidate that cuts through a character is passed over, and the search resumes one byte
    // later so that overlapping candidates are seen.
    for (std::size_t at = window.find(needle, from); at != std::string_view::npos; at = window.find(needle, at + 1)) {
        if (isBoundary(at) && isBoundary(at + needle.size())) {
            return at;
        }
    }
    return std::string_view::npos;
}

std::size_t VornGraphemeText::countOf(std::string_view text)
{
    return VornGraphemeText(text).count();
}

std::size_t VornGraphemeText::countOf(std::string_view text, std::size_t limit)
{
    return withBreaks(
        text,
        [limit](icu::BreakIterator& iterator) {
            std::size_t count = 0;
            // The limit is tested before the iterator moves, so the walk ends as soon as it is
            // reached and a limit of 0 counts nothing.
            while (count < limit && iterator.next() != icu::BreakIterator::DONE) {
                ++count;
            }
            return count;
        },
        [&] { return std::min(text.size(), limit); });
}

std::string_view VornGraphemeText::lastOf(std::string_view text, std::size_t n)
{
    const std::size_t start = withBreaks(
        text,
        [n](icu::BreakIterator& iterator) {
            std::int32_t at = iterator.last();
            // Starts at the end and steps back one boundary per character, stopping at 0 when the
            // text has fewer than n. With boundaries 0, 3 and 4 and n = 1, it goes from 4 to 3.
            for (std::size_t i = 0; i < n && at > 0; ++i) {
                at = iterator.previous();
            }
            return at > 0 ? static_cast<std::size_t>(at) : std::size_t {0};
        },
        [&] { return text.size() - std::min(text.size(), n); });
    // The result views the caller's bytes and is valid only as long as they are.
    return text.substr(start);
}
