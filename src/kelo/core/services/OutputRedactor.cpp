/*
 * Replaces secret values in text with markers that name their key. The constructor turns the
 * entries into a list of spellings in the order in which redact replaces them, and derives from it
 * how many bytes feed must hold back. feed collects pieces in m_pending and passes on what lies
 * before a cut that splits no secret. finish must follow the last feed, or the held text is lost.
 */
#include "kelo/core/services/OutputRedactor.h"

#include <algorithm>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "vornkit/utilities/VornUnicodeText.h"

namespace {

// In UTF-8 each byte of a character after its first has the form 10xxxxxx.
bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

// The decomposed spelling; the text itself when it is not valid UTF-8 or ICU cannot help.
std::string decomposed(const std::string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || normalizer == nullptr) {
        return text;
    }
    const icu::UnicodeString out = normalizer->normalize(icu::UnicodeString::fromUTF8(text), status);
    if (U_FAILURE(status)) {
        return text;
    }
    std::string bytes;
    out.toUTF8String(bytes);
    return bytes;
}

} // namespace

OutputRedactor::OutputRedactor(std::span<const EnvEntry> entries)
{
    struct Candidate {
        std::size_t characters;
        Secret secret;
    };
    std::vector<Candidate> candidates;
    for (const EnvEntry& entry : entries) {
        if (!entry.isSecret) {
            continue;
        }
        // Counts characters as a reader sees them, not bytes: "ééé" takes at least six bytes but
        // is only three characters, so it is not sought.
        const std::size_t characters = VornUnicodeText::graphemes(entry.value).size();
        if (characters < minimumSecretCharacters) {
            continue;
        }
        // The output is left as the child wrote it, so each canonical spelling of the value is sought.
        const std::string marker = "[REDACTED:" + entry.key + "]";
        std::vector<std::string> forms = {entry.value, VornUnicodeText::nfc(entry.value), decomposed(entry.value)};
        // Longest spelling first: "café" has 6 bytes decomposed and 5 composed. Ordering equal
        // sizes by content puts duplicates side by side, which std::unique needs.
        std::sort(forms.begin(), forms.end(), [](const std::string& a, const std::string& b) {
            return a.size() != b.size() ? a.size() > b.size() : a < b;
        });
        forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
        for (std::string& form : forms) {
            candidates.push_back({characters, Secret {std::move(form), marker}});
        }
    }
    // Stable, so spellings keep their order, and of two entries with the same value the first one
    // supplies the marker.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.characters > b.characters; });
    for (Candidate& candidate : candidates) {
        // Cannot wrap below zero, because values under four characters were skipped above.
        m_holdBytes = std::max(m_holdBytes, candidate.secret.value.size() - 1);
        m_secrets.push_back(std::move(candidate.secret));
    }
}

std::string OutputRedactor::redact(std::string_view text) const
{
    if (text.empty() || m_secrets.empty()) {
        return std::string(text);
    }
    std::string current(text);
    for (const Secret& secret : m_secrets) {
        if (current.find(secret.value) == std::string::npos) {
            continue;
        }
        std::string next;
        next.reserve(current.size());
        std::size_t from = 0;
        for (std::size_t at = current.find(secret.value); at != std::string::npos;
             at = current.find(secret.value, from)) {
            next.append(current, from, at - from);
            next += secret.marker;
            from = at + secret.value.size();
        }
        next.append(current, from, std::string::npos);
        current = std::move(next);
    }
    return current;
}

std::string OutputRedactor::feed(std::string_view piece)
{
    if (m_secrets.empty()) {
        return std::string(piece);
    }
    m_pending.append(piece);
    if (m_pending.size() <= m_holdBytes) {
        return {};
    }
    // Every occurrence that starts before the cut lies wholly in the pending text; move the cut back to the
    // start of any occurrence that runs across it, until none does.
    std::size_t cut = m_pending.size() - m_holdBytes;
    bool moved = true;
    while (moved && cut > 0) {
        moved = false;
        for (const Secret& secret : m_secrets) {
            const std::size_t length = secret.value.size();
            // The earliest start whose match still runs across the cut. With the cut at 10 and a
            // length of 4 that is 7; a match at 6 ends exactly at the cut.
            const std::size_t firstStart = cut >= length ? cut - length + 1 : 0;
            const std::size_t at = m_pending.find(secret.value, firstStart);
            if (at != std::string::npos && at < cut && at + length > cut) {
                // The new cut may fall inside another secret, so all are checked again. For the
                // secret "hunter22" and pending "x hunter22 ok", the cut moves from 6 to 2 and
                // only "x " is passed on.
                cut = at;
                moved = true;
            }
        }
    }
    // Keeps a multi-byte character from being split between two returned pieces.
    while (cut > 0 && isContinuationByte(m_pending[cut])) {
        --cut;
    }
    std::string ready = redact(std::string_view(m_pending).substr(0, cut));
    m_pending.erase(0, cut);
    return ready;
}

std::string OutputRedactor::finish()
{
    std::string rest = redact(m_pending);
    m_pending.clear();
    return rest;
}
