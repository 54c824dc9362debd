#include "kelo/core/services/ImportExportEngineDotEnv.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "kelo/core/services/SSHAndEnvError.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "vornkit/utilities/VornUtf8.h"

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

int hexValue(char c) noexcept
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// "\u" followed by exactly four hex digits naming a scalar other than a surrogate; nothing otherwise.
std::optional<char32_t> unicodeEscape(std::string_view text, std::size_t at)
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

// The scalar that starts at `at` of valid UTF-8 text, and its length in bytes.
std::pair<char32_t, std::size_t> scalarAt(std::string_view text, std::size_t at)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto i = static_cast<std::int64_t>(at);
    UChar32 c = 0;
    U8_NEXT(bytes, i, static_cast<std::int64_t>(text.size()), c);
    return {c < 0 ? U'\uFFFD' : static_cast<char32_t>(c), static_cast<std::size_t>(i) - at};
}

// The scalar that ends at `end` of valid UTF-8 text, and its length in bytes.
std::pair<char32_t, std::size_t> scalarBefore(std::string_view text, std::size_t end)
{
    // Continuation bytes are 10xxxxxx; a scalar has at most three of them.
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        --start;
    }
    return {scalarAt(text, start).first, end - start};
}

std::string_view trimLeadingBlanks(std::string_view text)
{
    while (!text.empty()) {
        const auto [c, length] = scalarAt(text, 0);
        if (!isBlank(c)) {
            break;
        }
        text.remove_prefix(length);
    }
    return text;
}

std::string_view trimBlanks(std::string_view text)
{
    text = trimLeadingBlanks(text);
    while (!text.empty()) {
        const auto [c, length] = scalarBefore(text, text.size());
        if (!isBlank(c)) {
            break;
        }
        text.remove_suffix(length);
    }
    return text;
}

void appendScalar(std::string& out, char32_t c)
{
    char bytes[U8_MAX_LENGTH];
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(c));
    out.append(bytes, static_cast<std::size_t>(length));
}

// Reads one trimmed raw value of valid UTF-8 text straight into its value: a quoted value is unescaped as it is
// copied, so a long one costs its own size once.
std::string unquoteEnvValue(std::string_view raw)
{
    if (raw.empty()) {
        return {};
    }
    if (raw.front() == '"') {
        std::string value;
        const std::size_t close = raw.find('"', 1);
        value.reserve(std::min(raw.size(), close) - 1);
        for (std::size_t i = 1; i < raw.size(); ++i) {
            const char c = raw[i];
            if (c == '"') {
                break;
            }
            if (c != '\\') {
                // Bytes of a multi-byte scalar are never a quote or a backslash, so they pass through one by one.
                value.push_back(c);
                continue;
            }
            if (++i >= raw.size()) {
                break; // a final backslash is dropped
            }
            switch (raw[i]) {
            case 'n':
                value.push_back('\n');
                break;
            case 'r':
                value.push_back('\r');
                break;
            case 't':
                value.push_back('\t');
                break;
            case 'u':
                if (const auto scalar = unicodeEscape(raw, i + 1)) {
                    appendScalar(value, *scalar);
                    i += 4;
                } else {
                    value.push_back('u');
                }
                break;
            default:
                value.push_back(raw[i]);
            }
        }
        return value;
    }
    if (raw.front() == '\'') {
        const std::string_view rest = raw.substr(1);
        return std::string(rest.substr(0, rest.find('\'')));
    }
    std::size_t cut = raw.find(" #");
    if (cut == std::string_view::npos) {
        cut = raw.find("\t#");
    }
    if (cut == std::string_view::npos) {
        return std::string(raw);
    }
    return std::string(trimBlanks(raw.substr(0, cut)));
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
    // The reader strips one leading "export " before looking for the key, and only after it has looked for "#"; it
    // drops a byte-order mark that starts the text.
    return key.front() == U'#' || key.front() == U'\uFEFF' || key.starts_with(U"export ") ? KeyForm::afterExport
                                                                                         : KeyForm::plain;
}

// Hands each line of valid UTF-8 text to `visit` as a view into it, split at every line-break character. No line
// is copied or decoded whole, so a long one costs nothing beyond the text.
template <typename Visit>
void forEachLine(std::string_view text, Visit&& visit)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Every break is one of these bytes, or a two- or three-byte scalar led by 0xC2 (NEL) or 0xE2 (U+2028/9).
        std::size_t breakLength = 0;
        if (byte >= 0x0A && byte <= 0x0D) {
            breakLength = 1;
        } else if (byte == 0xC2 || byte == 0xE2) {
            const auto [c, length] = scalarAt(text, i);
            breakLength = isLineBreak(c) ? length : 0;
        }
        if (breakLength == 0) {
            ++i;
            continue;
        }
        visit(text.substr(start, i - start));
        i += breakLength;
        start = i;
    }
    visit(text.substr(start));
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
std::string_view commentText(std::string_view line)
{
    line = trimLeadingBlanks(line);
    line.remove_prefix(1); // the "#"
    if (!line.empty() && line.front() == ' ') {
        line.remove_prefix(1);
    }
    return line;
}

constexpr std::string_view secretWords[] = {"SECRET",     "KEY",     "TOKEN", "PASS",         "PWD",       "AUTH",
                                            "CREDENTIAL", "PRIVATE", "DSN",   "DATABASE_URL", "REDIS_URL", "API"};

} // namespace

std::vector<EnvEntry> parseDotEnvLines(std::string_view text, DotEnvLeftOut& leftOut, ImportReport::Allowance allowance)
{
    // A byte-order mark some editors put first is no part of the first key, as in a CSV file.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(byteOrderMark)) {
        text.remove_prefix(byteOrderMark.size());
    }
    ImportReport::Budget budget(text.size(), allowance);
    // Lines are read as views into valid UTF-8; text that is not gets each invalid sequence replaced first.
    std::string repairedText;
    if (!VornUtf8::isValid(text)) {
        repairedText = VornUtf8::repaired(text);
        text = repairedText;
        // Held beside the input for the whole reading: what does not fit leaves no room for entries.
        (void)budget.trySpend(std::min(ImportReport::Budget::textCost(repairedText), budget.left()));
    }
    std::vector<EnvEntry> entries;
    leftOut = {};
    // Comment lines in a row make one comment, a line each, so a multi-line comment the writer split reads back.
    std::optional<std::string> pendingComment;
    forEachLine(text, [&](std::string_view line) {
        // One at a line's start is no part of it either: files joined together, or an editor's on each line.
        if (line.starts_with(byteOrderMark)) {
            line.remove_prefix(byteOrderMark.size());
        }
        const std::string_view untrimmed = line;
        line = trimBlanks(line);
        if (line.empty()) {
            pendingComment.reset();
            return;
        }
        if (line.front() == '#') {
            if (leftOut.overBudget > 0) {
                return; // no entry is kept any more, so neither is its comment
            }
            if (pendingComment) {
                pendingComment->push_back('\n');
            } else {
                pendingComment.emplace();
            }
            pendingComment->append(commentText(untrimmed));
            return;
        }
        if (line.starts_with("export ")) {
            line = trimBlanks(line.substr(7));
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            return;
        }
        const std::string_view key = trimBlanks(line.substr(0, equals));
        if (key.empty()) {
            return;
        }
        if (leftOut.overBudget > 0) {
            ++leftOut.overBudget;
            return;
        }
        std::string value = unquoteEnvValue(trimBlanks(line.substr(equals + 1)));
        // A NUL cannot pass into a process environment intact, so such a line makes no entry.
        if (key.find('\0') != std::string_view::npos || value.find('\0') != std::string::npos) {
            ++leftOut.nulLines;
            return;
        }
        std::string keyText(key);
        const bool isSecret = isLikelySecretEnvKey(keyText);
        // A quoted value's room was reserved for its escapes and a comment grew line by line: each is kept at its size.
        EnvEntry entry{VornUUID(), std::move(keyText), fittedText(std::move(value)), isSecret,
                       pendingComment ? fittedText(std::move(*pendingComment)) : std::string()};
        pendingComment.reset();
        // Tiny lines make entries of many times their size: past the budget the rest are only counted. The list's
        // room is counted as it is taken, and while it grows its old block with the new one, so what the budget
        // allows is what the reading holds at its peak.
        if (entries.size() == entries.capacity()) {
            constexpr std::size_t slot = sizeof(EnvEntry);
            const std::size_t old = entries.capacity();
            const std::size_t grown = std::min(std::max<std::size_t>(16, 2 * old), budget.left() / slot);
            if (grown <= old || !budget.trySpend(grown * slot)) {
                ++leftOut.overBudget;
                return;
            }
            entries.reserve(grown);
            budget.release(old * slot);
        }
        if (!budget.trySpend(ImportReport::Budget::entryCost(entry) - sizeof(EnvEntry))) {
            ++leftOut.overBudget;
            return;
        }
        entries.push_back(std::move(entry));
    });
    return entries;
}

std::vector<EnvEntry> parseDotEnvLines(std::string_view text, std::size_t* skippedLines)
{
    DotEnvLeftOut leftOut;
    std::vector<EnvEntry> entries = parseDotEnvLines(text, leftOut);
    if (skippedLines != nullptr) {
        *skippedLines = leftOut.nulLines + leftOut.overBudget;
    }
    return entries;
}

std::vector<EnvEntry> parseDotEnv(std::string_view text, VornRandomSource& random, DotEnvLeftOut& leftOut,
                                  ImportReport::Allowance allowance)
{
    std::vector<EnvEntry> entries = parseDotEnvLines(text, leftOut, allowance);
    for (EnvEntry& entry : entries) {
        entry.id = VornUUID::random(random);
    }
    return entries;
}

std::vector<EnvEntry> parseDotEnv(std::string_view text, VornRandomSource& random, std::size_t* skippedLines)
{
    DotEnvLeftOut leftOut;
    std::vector<EnvEntry> entries = parseDotEnv(text, random, leftOut);
    if (skippedLines != nullptr) {
        *skippedLines = leftOut.nulLines + leftOut.overBudget;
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
