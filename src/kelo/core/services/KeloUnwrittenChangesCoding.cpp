/*
 * Writes and reads the two parts of an unwritten change: a plain part of text lines, and a payload
 * that carries the documents themselves. formatPlain and PlainReader are the two ends of the plain
 * part, PayloadWriter and decodePayload those of the payload, and each pair must change together.
 * A payload is a head of lines ending in the session part's length, then the session part, then
 * the base part up to the end. The head's order of touched items ties the base part's items to
 * their ids. Reading refuses whatever departs from the written form.
 */
#include "kelo/core/services/KeloUnwrittenChanges.h"

#include <algorithm>
#include <charconv>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "kelo/core/models/VaultDocumentDecoding.h"
#include "kelo/core/services/KeloUnsavedDraftNotes.h"
#include "vornkit/core/VornSecureBuffer.h"
#include "vornkit/core/VornSystemClock.h"

namespace KeloUnwrittenChanges::coding {
namespace {

// The payload's folders line tells a recorded but empty folder list from no recorded list; the
// base part's folders are empty in both cases.
constexpr std::string_view foldersLine = "folders";
constexpr std::string_view noFoldersLine = "no folders";
// After a touched id, "base" says that the base part holds the item's earlier state, and "new"
// that there is none to hold.
constexpr std::string_view baseMark = "base";
constexpr std::string_view newMark = "new";
// The longest line of a plain part: an item's id, a tab and the longest kind's name, with room to spare; the file's
// line may be as long as the longest path kept, in hex digits.
constexpr std::size_t maximumPlainLineBytes = 64;
// The 5 is the length of the field's name, and each path byte takes two digits: a path of 10 bytes
// needs 5 + 20 = 25.
constexpr std::size_t maximumFileLineBytes = 5 + 2 * KeloUnsavedDraftNotes::maximumPathBytes;

std::string hexOf(std::string_view bytes)
{
    constexpr std::string_view digits = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (const char c : bytes) {
        // A plain char may be negative, and the shift below would then give an index outside the
        // digits.
        const auto byte = static_cast<unsigned char>(c);
        // The high half comes first: '/' is 0x2f, so it becomes '2' and then 'f'.
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0f];
    }
    return hex;
}

// The bytes of lower-case hex digits; none for anything else.
std::optional<std::string> bytesOfHex(std::string_view hex)
{
    // Gives a digit's value, or -1 for upper case and everything else: 'c' gives 2 + 10 = 12.
    const auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    // An odd count would leave the last digit without a partner, and the loop below would read
    // past the end.
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = value(hex[i]);
        const int low = value(hex[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // "2f" gives 2 * 16 + 15 = 47, the byte of '/'.
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

// The vault file a "file:" line names: an absolute path with no NUL, no longer than a path kept; none otherwise.
std::optional<std::filesystem::path> fileOfLine(std::string_view line)
{
    // The length is checked before decoding, so an overlong line costs no allocation.
    if (!line.starts_with(fileField) || line.size() > maximumFileLineBytes) {
        return std::nullopt;
    }
    const std::optional<std::string> path = bytesOfHex(line.substr(fileField.size()));
    if (!path || path->empty() || path->front() != '/' || path->find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return std::filesystem::path(*path);
}

// Reads lines off the front of a text; a line is only one its line break closes.
class Lines {
public:
    // Keeps only a view: the text must outlive the reader and the lines it hands out.
    explicit Lines(std::string_view text) : m_text(text) {}
    [[nodiscard]] std::optional<std::string_view> next()
    {
        const std::size_t end = m_text.find('\n', m_position);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view line = m_text.substr(m_position, end - m_position);
        m_position = end + 1;
        return line;
    }
    // The offset just past the last line's break, which is where decodePayload finds the session
    // part after the length line.
    [[nodiscard]] std::size_t position() const noexcept { return m_position; }

private:
    std::string_view m_text;
    std::size_t m_position = 0;
};

// An id as the writer writes it: the canonical upper-case text, nothing else.
std::optional<VornUUID> canonicalID(std::string_view text)
{
    const std::optional<VornUUID> id = VornUUID::parse(text);
    return id && id->string() == text ? id : std::nullopt;
}

// "<id>\t<field>": the id and the field, or none.
std::optional<std::pair<VornUUID, std::string_view>> idLine(std::string_view line)
{
    // The tab must stand right after the id. The field after it may be empty; the callers decide
    // which fields they accept.
    if (line.size() <= VornUUID::textLength || line[VornUUID::textLength] != '\t') {
        return std::nullopt;
    }
    const std::optional<VornUUID> id = canonicalID(line.substr(0, VornUUID::textLength));
    if (!id) {
        return std::nullopt;
    }
    return std::pair{*id, line.substr(VornUUID::textLength + 1)};
}

bool isIdentityLine(std::string_view line, std::string_view identity)
{
    // Comparing the sizes first rules out trailing text after the identity.
    return line.size() == identityField.size() + identity.size() && line.starts_with(identityField) &&
           line.substr(identityField.size()) == identity;
}

// The first place of each touched id in the session's items, in the session's order.
std::vector<const VaultItem*> touchedInSession(const VaultDocument& session, const VaultDocumentChanges& changes)
{
    // The pointers lead into session.items, so they hold only while the session is neither changed
    // nor destroyed.
    std::vector<const VaultItem*> held;
    std::unordered_set<VornUUID> seen;
    for (const VaultItem& item : session.items) {
        // An id is marked as seen only if it was touched, and a second item with the same id is
        // dropped; decodePayload refuses a session part that repeats one.
        if (changes.holds(item.id) && seen.insert(item.id).second) {
            held.push_back(&item);
        }
    }
    return held;
}

// Items and folders are left out on purpose: PayloadWriter fills them in with only what the change
// needs.
VaultDocument partLike(const VaultDocument& session)
{
    VaultDocument part;
    part.schemaVersion = session.schemaVersion;
    part.vaultName = session.vaultName;
    part.createdAt = session.createdAt;
    part.updatedAt = session.updatedAt;
    return part;
}

// Overwrites the names in place, so it has to run before the strings give up their memory.
void wipeTexts(VaultDocument& document) noexcept
{
    vornSecureWipe(document.vaultName);
    for (std::string& folder : document.folders) {
        vornSecureWipe(folder);
    }
}

// A document whose texts are wiped when it goes.
struct WipedDocument {
    VaultDocument document;
    ~WipedDocument() { wipeTexts(document); }
};

// `readable` counts from the start of `text` and reaches past its end, because the decoder needs
// VaultDocumentDecoding::padding readable bytes after the document.
VaultDocument decodePart(std::span<const std::uint8_t> text, std::size_t readable)
{
    return VaultDocumentDecoding::decodePadded(text, readable, VornSystemClock::shared(),
                                               VornSystemRandomSource::shared());
}

} // namespace

bool isIdentity(std::string_view text) noexcept
{
    return text.size() == KeloUnsavedDraftNotes::identityLength &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Follows the order of changes.items(), not that of the session. An item still in the session is
// named with its present kind, even where its base had another.
std::vector<Item> namedItems(const VaultDocument& session, const VaultDocumentChanges& changes)
{
    std::unordered_map<VornUUID, VaultItemKind> kinds;
    for (const VaultItem* item : touchedInSession(session, changes)) {
        kinds.emplace(item->id, item->kind);
    }
    std::vector<Item> items;
    for (const VaultDocumentChanges::TouchedItem& touched : changes.items()) {
        if (const auto held = kinds.find(touched.id); held != kinds.end()) {
            items.push_back(Item{touched.id, held->second});
        } else if (touched.base) {
            // No longer in the session, so the change deleted it; only the base still knows its
            // kind.
            items.push_back(Item{touched.id, touched.base->kind});
        }
        // Added and deleted again: nothing to name.
    }
    return items;
}

// Hex keeps a path with a line break or a tab in it on one line. The limits are those of
// fileOfLine, so a line made here is one the reader takes back.
std::optional<std::string> fileLine(const std::filesystem::path& vault)
{
    const std::string& path = vault.native();
    if (path.empty() || path.front() != '/' || path.size() > KeloUnsavedDraftNotes::maximumPathBytes ||
        path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return std::string(fileField) + hexOf(path);
}

std::string formatPlain(std::string_view identity, const std::filesystem::path& vault, const VaultDocument& session,
                        const VaultDocumentChanges& changes)
{
    const std::optional<std::string> file = fileLine(vault);
    if (!file) {
        throw std::invalid_argument("an unwritten change needs the absolute path of its vault file");
    }
    // magicLine brings its own line break, unlike the fields after it.
    std::string text(magicLine);
    text += identityField;
    text += identity;
    text += '\n';
    text += *file;
    text += '\n';
    for (const Item& item : namedItems(session, changes)) {
        text += item.id.string();
        text += '\t';
        text += rawValue(item.kind);
        text += '\n';
    }
    // The blank line ends the plain part; PlainReader is not done until it has seen it.
    text += '\n';
    return text;
}

// May be called with chunks cut anywhere: an unfinished line waits in m_line for the next call.
// Once the state is done or refused, further bytes are ignored.
PlainReader::State PlainReader::take(std::string_view bytes)
{
    while (m_state == State::reading && !bytes.empty()) {
        // At most one line is taken per round, so the bytes after the closing blank line are never
        // consumed.
        const std::size_t end = bytes.find('\n');
        const std::size_t taken = end == std::string_view::npos ? bytes.size() : end + 1;
        // When reading is done this is the length of the plain part with its blank line, even if
        // the last chunk went on beyond it.
        m_plain.size += taken;
        // No line of the form is longer than an item's, but for the file's: a longer one is refused before it is
        // held.
        const std::size_t longest = !m_firstForm && m_lines == 2 ? maximumFileLineBytes : maximumPlainLineBytes;
        // The extra 1 is for the line break: a line of 64 bytes and its break make 65 and pass,
        // while 66 bytes are refused.
        if (m_line.size() + taken > longest + 1) {
            m_state = State::refused;
            break;
        }
        m_line.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        if (end != std::string_view::npos) {
            m_line.pop_back();
            takeLine(m_line);
            m_line.clear();
        }
    }
    return m_state;
}

// Judges a whole line, without its break, by its number. `line` is a view of m_line, which take
// clears afterwards, so whatever is kept must be copied.
void PlainReader::takeLine(std::string_view line)
{
    const std::size_t number = m_lines++;
    if (number == 0) {
        // The break is cut off the magic lines because take has already removed it from `line`.
        // The first form has no file line, so its items begin at number 2 and m_plain.vault stays
        // empty.
        m_firstForm = line == firstMagicLine.substr(0, firstMagicLine.size() - 1);
        m_state = m_firstForm || line == magicLine.substr(0, magicLine.size() - 1) ? State::reading : State::refused;
        return;
    }
    if (number == 1) {
        if (!line.starts_with(identityField) || !isIdentity(line.substr(identityField.size()))) {
            m_state = State::refused;
            return;
        }
        m_plain.identity = std::string(line.substr(identityField.size()));
        return;
    }
    if (number == 2 && !m_firstForm) {
        std::optional<std::filesystem::path> vault = fileOfLine(line);
        if (!vault) {
            m_state = State::refused;
            return;
        }
        m_plain.vault = std::move(*vault);
        return;
    }
    // Items are optional: a blank line right after the fixed lines also ends the part.
    if (line.empty()) {
        m_state = State::done;
        return;
    }
    const auto fields = idLine(line);
    const std::optional<VaultItemKind> kind = fields ? VaultItemKinds::fromRaw(fields->second) : std::nullopt;
    if (!kind) {
        m_state = State::refused;
        return;
    }
    m_plain.items.push_back(Item{fields->first, *kind});
}

// Needs the whole plain part in one piece; a part that stops before its blank line gives none, and
// bytes after that line are left unread.
std::optional<Plain> parsePlain(std::string_view bytes)
{
    PlainReader reader;
    if (reader.take(bytes) != PlainReader::State::done) {
        return std::nullopt;
    }
    return std::move(reader.plain());
}

// Copies the touched items, their bases and the folders, so write does not need the session or the
// changes again. Throws std::invalid_argument when fileLine refuses the path.
PayloadWriter::PayloadWriter(std::string_view identity, const std::filesystem::path& vault,
                             const VaultDocument& session, const VaultDocumentChanges& changes)
    : m_sessionPart(partLike(session))
    , m_basePart(partLike(session))
{
    const std::optional<std::string> file = fileLine(vault);
    if (!file) {
        throw std::invalid_argument("an unwritten change needs the absolute path of its vault file");
    }
    m_head = std::string(identityField) + std::string(identity) + "\n" + *file + "\n";
    m_head += std::string(changes.baseFolders() ? foldersLine : noFoldersLine) + "\n";
    for (const VaultDocumentChanges::TouchedItem& touched : changes.items()) {
        m_head += touched.id.string() + "\t" + std::string(touched.base ? baseMark : newMark) + "\n";
        if (touched.base) {
            // Bases go in the order of the head's lines, because decodePayload pairs them by
            // walking both together.
            m_basePart.items.push_back(*touched.base);
        }
    }
    m_head += '\n';
    for (const VaultItem* item : touchedInSession(session, changes)) {
        m_sessionPart.items.push_back(*item);
    }
    // The session's folders are included whether or not the change recorded base folders.
    m_sessionPart.folders = session.folders;
    if (changes.baseFolders()) {
        m_basePart.folders = *changes.baseFolders();
    }
    // Both parts must be complete before they are measured: the session's size goes into the head,
    // and size() relies on both numbers.
    m_sessionSize = VaultDocument::encodedSize(m_sessionPart);
    m_baseSize = VaultDocument::encodedSize(m_basePart);
    // Only the session part's length is written; the base part is whatever follows it.
    m_head += std::to_string(m_sessionSize) + "\n";
}

PayloadWriter::~PayloadWriter()
{
    // The items wipe themselves; the names of the vault and its folders are the document's plain texts.
    wipeTexts(m_sessionPart);
    wipeTexts(m_basePart);
}

std::size_t PayloadWriter::size() const noexcept
{
    return m_head.size() + m_sessionSize + m_baseSize;
}

// `out` must be exactly size() bytes, since the three pieces are laid end to end and fill it
// without a gap.
void PayloadWriter::write(std::span<std::uint8_t> out) const
{
    if (out.size() != size()) {
        throw std::logic_error("unwritten change payload: wrong size");
    }
    std::copy(m_head.begin(), m_head.end(), out.begin());
    VaultDocument::encodeInto(m_sessionPart, out.subspan(m_head.size(), m_sessionSize));
    VaultDocument::encodeInto(m_basePart, out.subspan(m_head.size() + m_sessionSize, m_baseSize));
}

// The readable bytes a caller must provide after a payload before passing it to decodePayload.
std::size_t payloadPadding() noexcept
{
    return VaultDocumentDecoding::padding;
}

// `readable` counts from the payload's first byte and includes the padding after it. An empty
// `vault` stands for the first form, whose payload has no file line to compare. Malformed input
// gives none; running out of memory throws.
std::optional<Record> decodePayload(std::span<const std::uint8_t> payload, std::size_t readable,
                                    std::string_view identity, const std::filesystem::path& vault)
{
    if (readable < payload.size() + payloadPadding() || !isIdentity(identity)) {
        return std::nullopt;
    }
    const std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
    Lines lines(text);
    const std::optional<std::string_view> identityLine = lines.next();
    if (!identityLine || !isIdentityLine(*identityLine, identity)) {
        return std::nullopt;
    }
    // The sealed part names the same vault file as the plain one: a plain part edited to point the change at
    // another file does not open.
    if (!vault.empty()) {
        const std::optional<std::string_view> line = lines.next();
        const std::optional<std::filesystem::path> named = line ? fileOfLine(*line) : std::nullopt;
        if (!named || *named != vault) {
            return std::nullopt;
        }
    }
    const std::optional<std::string_view> folders = lines.next();
    if (!folders ||
        (*folders != foldersLine && *folders != noFoldersLine)) {
        return std::nullopt;
    }
    struct Touched {
        VornUUID id;
        bool hasBase = false;
    };
    std::vector<Touched> touched;
    std::unordered_set<VornUUID> touchedIDs;
    for (std::optional<std::string_view> line = lines.next();; line = lines.next()) {
        if (!line) {
            return std::nullopt;
        }
        if (line->empty()) {
            break;
        }
        const auto fields = idLine(*line);
        // An id listed twice is refused, as it would make the pairing with the bases ambiguous.
        if (!fields || (fields->second != baseMark && fields->second != newMark) ||
            !touchedIDs.insert(fields->first).second) {
            return std::nullopt;
        }
        touched.push_back(Touched{fields->first, fields->second == baseMark});
    }
    const std::optional<std::string_view> lengthLine = lines.next();
    std::size_t sessionSize = 0;
    // Only the spelling std::to_string gives is accepted: "0" passes, "007" does not.
    if (!lengthLine || lengthLine->empty() || (lengthLine->size() > 1 && lengthLine->front() == '0')) {
        return std::nullopt;
    }
    const auto [end, problem] =
        std::from_chars(lengthLine->data(), lengthLine->data() + lengthLine->size(), sessionSize);
    const std::size_t sessionStart = lines.position();
    // The number must fill the line, so "12x" fails. Comparing with the bytes left, instead of
    // adding to sessionStart, keeps a huge length from overflowing.
    if (problem != std::errc() || end != lengthLine->data() + lengthLine->size() ||
        sessionSize > payload.size() - sessionStart) {
        return std::nullopt;
    }
    const std::size_t baseStart = sessionStart + sessionSize;
    try {
        Record record;
        // The base part and the padding both follow the session part, so its decoder may read on
        // into them.
        record.session = decodePart(payload.subspan(sessionStart, sessionSize), readable - sessionStart);
        // Wiped on every way out of this block, be it a return or an exception.
        const WipedDocument base{decodePart(payload.subspan(baseStart), readable - baseStart)};
        const std::vector<VaultItem>& bases = base.document.items;
        const bool recordsFolders = *folders == foldersLine;
        // Exactly what the writer writes: the session's items each touched and once, the bases in the order
        // touched; no folders in the base part unless they were recorded.
        std::unordered_set<VornUUID> held;
        bool fits = std::all_of(record.session.items.begin(), record.session.items.end(), [&](const VaultItem& item) {
            return touchedIDs.contains(item.id) && held.insert(item.id).second;
        });
        fits = fits && (recordsFolders || base.document.folders.empty());
        std::size_t nextBase = 0;
        // With A base, B new and C base, the bases must be A and C: nextBase goes from 0 to 1 at
        // A, stays at B and ends at 2, the number of bases. A base left over is refused below.
        for (const Touched& entry : touched) {
            if (fits && entry.hasBase) {
                fits = nextBase < bases.size() && bases[nextBase].id == entry.id;
                ++nextBase;
            }
        }
        if (!fits || nextBase != bases.size()) {
            return std::nullopt;
        }
        nextBase = 0;
        for (const Touched& entry : touched) {
            // The check above has matched each marked id with its base, so the index stays in
            // range.
            record.changes.recordItem(entry.id, entry.hasBase ? &bases[nextBase++] : nullptr);
        }
        if (recordsFolders) {
            record.changes.recordFolders(base.document.folders);
        }
        return record;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is a std::exception too; without this handler first, a lack of memory
        // would pass for a malformed record.
        throw;
    } catch (const std::exception&) {
        // Not a document (VaultDecodingError and the JSON readers' errors): not a record this program wrote.
        return std::nullopt;
    }
}

} // namespace KeloUnwrittenChanges::coding
