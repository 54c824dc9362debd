#include "kelo/core/services/ImportExportEngineDotEnv.h"

#include <cstdint>
#include <map>
#include <optional>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "kelo/core/services/SSHAndEnvError.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace ImportExportEngine {

namespace {

using Text = std::u32string;
using TextView = std::u32string_view;

constexpr char32_t lineFeed = U'\n';
constexpr char32_t carriageReturn = U'\r';
constexpr char32_t tab = U'\t';

// Tab and every space separator (general category Zs).
bool isBlank(char32_t c) noexcept
{
    return c == tab || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

// LF, VT, FF, CR, NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR.
bool isLineBreak(char32_t c) noexcept
{
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Line breaks the quoted form writes as \uXXXX, because the reader splits lines at them before unquoting.
bool needsUnicodeEscape(char32_t c) noexcept { return c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029; }

TextView trimBlanks(TextView text)
{
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

int hexValue(char32_t c) noexcept
{
    if (c >= U'0' && c <= U'9') {
        return static_cast<int>(c - U'0');
    }
    if (c >= U'a' && c <= U'f') {
        return static_cast<int>(c - U'a' + 10);
    }
    if (c >= U'A' && c <= U'F') {
        return static_cast<int>(c - U'A' + 10);
    }
    return -1;
}

// "\u" followed by exactly four hex digits naming a scalar other than a surrogate; nothing otherwise.
std::optional<char32_t> unicodeEscape(TextView text, std::size_t at)
{
    if (at + 4 > text.size()) {
        return std::nullopt;
    }
    char32_t value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<char32_t>(digit);
    }
    if (value >= 0xD800 && value <= 0xDFFF) {
        return std::nullopt;
    }
    return value;
}

Text unquoteEnvValue(TextView raw)
{
    if (raw.empty()) {
        return {};
    }
    if (raw.front() == U'"') {
        Text value;
        for (std::size_t i = 1; i < raw.size(); ++i) {
            const char32_t c = raw[i];
            if (c == U'"') {
                break;
            }
            if (c != U'\\') {
                value.push_back(c);
                continue;
            }
            if (++i >= raw.size()) {
                break; // a final backslash is dropped
            }
            switch (raw[i]) {
            case U'n':
                value.push_back(lineFeed);
                break;
            case U'r':
                value.push_back(carriageReturn);
                break;
            case U't':
                value.push_back(tab);
                break;
            case U'u':
                if (const auto scalar = unicodeEscape(raw, i + 1)) {
                    value.push_back(*scalar);
                    i += 4;
                } else {
                    value.push_back(U'u');
                }
                break;
            default:
                value.push_back(raw[i]);
            }
        }
        return value;
    }
    if (raw.front() == U'\'') {
        const TextView rest = raw.substr(1);
        return Text(rest.substr(0, rest.find(U'\'')));
    }
    std::size_t cut = raw.find(U" #");
    if (cut == TextView::npos) {
        cut = raw.find(U"\t#");
    }
    if (cut == TextView::npos) {
        return Text(raw);
    }
    return Text(trimBlanks(raw.substr(0, cut)));
}

bool containsAnyOf(TextView text, TextView characters) { return text.find_first_of(characters) != TextView::npos; }

std::string quoteEnvValueIfNeeded(TextView value)
{
    if (value.empty()) {
        return {};
    }
    const bool hasSpecial = containsAnyOf(value, U" #\"'\n\t=");
    // Values the reader would otherwise change: other line breaks split the line, other blanks at the ends
    // are trimmed away.
    bool hasOtherBreak = false;
    for (char32_t c : value) {
        hasOtherBreak = hasOtherBreak || (isLineBreak(c) && c != lineFeed);
    }
    const bool blankAtEnd = isBlank(value.front()) || isBlank(value.back());
    if (!hasSpecial && !hasOtherBreak && !blankAtEnd) {
        return VornUnicodeText::utf8(value);
    }
    Text quoted = U"\"";
    for (char32_t c : value) {
        switch (c) {
        case U'\\':
            quoted += U"\\\\";
            break;
        case U'"':
            quoted += U"\\\"";
            break;
        case lineFeed:
            quoted += U"\\n";
            break;
        case carriageReturn:
            quoted += U"\\r";
            break;
        case tab:
            quoted += U"\\t";
            break;
        default:
            if (needsUnicodeEscape(c)) {
                static constexpr char32_t digits[] = U"0123456789ABCDEF";
                quoted += U"\\u";
                for (int shift = 12; shift >= 0; shift -= 4) {
                    quoted.push_back(digits[(c >> shift) & 0xF]);
                }
            } else {
                quoted.push_back(c);
            }
        }
    }
    quoted.push_back(U'"');
    return VornUnicodeText::utf8(quoted);
}

// How a trimmed, non-empty key is written so that the reader gives it back: as it is, after "export " (for keys the
// reader would otherwise take for a comment or shorten by that keyword), or not at all.
enum class KeyForm { plain, afterExport, unwritable };

KeyForm keyForm(TextView key)
{
    for (char32_t c : key) {
        // The reader splits the key at the first "=" and the line at a break; a NUL makes it drop the line.
        if (c == U'=' || c == 0 || isLineBreak(c)) {
            return KeyForm::unwritable;
        }
    }
    // The reader strips one leading "export " before looking for the key, and only after it has looked for "#".
    return key.front() == U'#' || key.starts_with(U"export ") ? KeyForm::afterExport : KeyForm::plain;
}

// Hands each line of the UTF-8 text to `visit` as scalars (invalid sequences as U+FFFD), split at every line-break
// character. Only the current line is ever decoded, so the text costs the size of its longest line, not four bytes
// per byte plus a record per line.
template <typename Visit>
void forEachLine(std::string_view text, Visit&& visit)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int64_t>(text.size());
    Text line;
    for (std::int64_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        const char32_t scalar = c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
        if (isLineBreak(scalar)) {
            visit(TextView(line));
            line.clear();
        } else {
            line.push_back(scalar);
        }
    }
    visit(TextView(line));
}

// Lines of a comment; CR LF counts as one break.
std::vector<Text> commentLines(TextView text)
{
    std::vector<Text> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isLineBreak(text[i])) {
            lines.emplace_back(text.substr(start, i - start));
            if (text[i] == carriageReturn && i + 1 < text.size() && text[i + 1] == lineFeed) {
                ++i;
            }
            start = i + 1;
        }
    }
    lines.emplace_back(text.substr(start));
    return lines;
}

// The text of a comment line: what follows the "#" and the one space the writer puts after it. Blanks beyond that
// space, and at the line's end, belong to the comment.
TextView commentText(TextView line)
{
    while (!line.empty() && isBlank(line.front())) {
        line.remove_prefix(1);
    }
    line.remove_prefix(1); // the "#"
    if (!line.empty() && line.front() == U' ') {
        line.remove_prefix(1);
    }
    return line;
}

constexpr std::string_view secretWords[] = {"SECRET",     "KEY",     "TOKEN", "PASS",         "PWD",       "AUTH",
                                            "CREDENTIAL", "PRIVATE", "DSN",   "DATABASE_URL", "REDIS_URL", "API"};

} // namespace

std::vector<EnvEntry> parseDotEnvLines(std::string_view text, std::size_t* skippedLines)
{
    std::vector<EnvEntry> entries;
    std::size_t skipped = 0;
    // Comment lines in a row make one comment, a line each, so a multi-line comment the writer split reads back.
    std::optional<Text> pendingComment;
    forEachLine(text, [&](TextView line) {
        const TextView untrimmed = line;
        line = trimBlanks(line);
        if (line.empty()) {
            pendingComment.reset();
            return;
        }
        if (line.front() == U'#') {
            if (pendingComment) {
                pendingComment->push_back(lineFeed);
            } else {
                pendingComment.emplace();
            }
            pendingComment->append(commentText(untrimmed));
            return;
        }
        if (line.starts_with(U"export ")) {
            line = trimBlanks(line.substr(7));
        }
        const std::size_t equals = line.find(U'=');
        if (equals == TextView::npos) {
            return;
        }
        const TextView key = trimBlanks(line.substr(0, equals));
        if (key.empty()) {
            return;
        }
        const Text value = unquoteEnvValue(trimBlanks(line.substr(equals + 1)));
        // A NUL cannot pass into a process environment intact, so such a line makes no entry.
        if (key.find(U'\0') != TextView::npos || value.find(U'\0') != Text::npos) {
            ++skipped;
            return;
        }
        std::string keyText = VornUnicodeText::utf8(key);
        const bool isSecret = isLikelySecretEnvKey(keyText);
        entries.push_back(EnvEntry{VornUUID(), std::move(keyText), VornUnicodeText::utf8(value), isSecret,
                                   pendingComment ? VornUnicodeText::utf8(*pendingComment) : std::string()});
        pendingComment.reset();
    });
    if (skippedLines != nullptr) {
        *skippedLines = skipped;
    }
    return entries;
}

std::vector<EnvEntry> parseDotEnv(std::string_view text, VornRandomSource& random, std::size_t* skippedLines)
{
    std::vector<EnvEntry> entries = parseDotEnvLines(text, skippedLines);
    for (EnvEntry& entry : entries) {
        entry.id = VornUUID::random(random);
    }
    return entries;
}

std::string serializeDotEnv(const std::vector<EnvEntry>& entries)
{
    std::string out;
    for (const EnvEntry& entry : entries) {
        const std::string key = VornUnicodeText::trimmed(entry.key);
        if (key.empty()) {
            continue;
        }
        const Text keyScalars = VornUnicodeText::scalars(key);
        const Text valueScalars = VornUnicodeText::scalars(entry.value);
        const KeyForm form = keyForm(keyScalars);
        if (form == KeyForm::unwritable || valueScalars.find(U'\0') != Text::npos) {
            throw SSHAndEnvError::unwritableEnvEntry(key);
        }
        if (!VornUnicodeText::isBlank(entry.comment)) {
            // Each line of a multi-line comment becomes a comment line of its own.
            for (TextView line : commentLines(VornUnicodeText::scalars(entry.comment))) {
                out += "# " + VornUnicodeText::utf8(line) + "\n";
            }
        }
        out += (form == KeyForm::afterExport ? "export " : "") + key + "=" + quoteEnvValueIfNeeded(valueScalars) + "\n";
    }
    return out;
}

bool isLikelySecretEnvKey(std::string_view key)
{
    const std::string upper = VornUnicodeText::uppercased(key);
    for (std::string_view word : secretWords) {
        if (upper.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::vector<EnvDiffEntry> diffDotEnv(const std::vector<EnvEntry>& vaultEntries, std::string_view diskContent)
{
    // Keyed by the normalised key, so canonically equivalent keys meet and order is by scalar values.
    struct Sides {
        std::string key;
        std::optional<std::string> vault;
        std::optional<std::string> disk;
    };
    std::map<std::string, Sides> byKey;
    for (const EnvEntry& entry : vaultEntries) {
        Sides& sides = byKey.try_emplace(VornUnicodeText::nfc(entry.key), Sides{entry.key, {}, {}}).first->second;
        sides.vault = entry.value;
    }
    for (const EnvEntry& entry : parseDotEnvLines(diskContent)) {
        Sides& sides = byKey.try_emplace(VornUnicodeText::nfc(entry.key), Sides{entry.key, {}, {}}).first->second;
        sides.disk = entry.value;
    }
    std::vector<EnvDiffEntry> result;
    result.reserve(byKey.size());
    for (auto& [normalised, sides] : byKey) {
        EnvDiffStatus status = EnvDiffStatus::unchanged;
        if (!sides.disk) {
            status = EnvDiffStatus::added;
        } else if (!sides.vault) {
            status = EnvDiffStatus::removed;
        } else if (!VornUnicodeText::canonicallyEqual(*sides.vault, *sides.disk)) {
            status = EnvDiffStatus::changed;
        }
        result.push_back(EnvDiffEntry{std::move(sides.key), std::move(sides.vault), std::move(sides.disk), status});
    }
    return result;
}

} // namespace ImportExportEngine
