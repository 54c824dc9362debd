/*
 * Builds vault items from the element and text events of a KeePass XML document, without keeping
 * the document as a tree. Start events set flags that say where the following text belongs,
 * foundCharacters() collects it, and end events hand the finished text on to the open group or
 * entry. A stack of open groups supplies path tags and the recycle bin state, so an entry is
 * judged by the groups around it at the moment it closes. Each finished entry becomes an item or a
 * skip record, both charged to one budget, and takeReport() hands over the result after the last
 * event.
 */
#include "kelo/core/services/KeePassXMLParserDelegate.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "kelo/core/services/ImportExportError.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace {

// Used only when an entry has neither a title nor a URL.
constexpr std::string_view untitledEntryTitle = "Imported Entry";

// Group names that only say "the top of the database" and make no useful tag.
constexpr std::array<std::string_view, 4> genericGroupNames = {"root", "database", "keepass", "general"};
// Consulted only while the database has named no recycle bin UUID.
constexpr std::array<std::string_view, 2> recycleBinNames = {"recycle bin", "trash"};
// One-time-password strings of KeePassXC ("otp") and of KeePass 2 and its plug-ins.
constexpr std::array<std::string_view, 3> otpKeys = {"otp", "TOTP", "TimeOtp-Secret-Base32"};
// Every entry copies the tags of its group path, so a deep path of long names would cost the square of the
// file's size; only the outermost names within these bounds become tags. Real databases stay far below them.
constexpr std::size_t maxPathTags = 16;
constexpr std::size_t maxPathTagBytes = ImportExportError::maxSharedTagBytes;

// Only `text` is folded, so `lowerWord` must already be lower case; texts of different length
// never match.
bool asciiEqualsIgnoringCase(std::string_view text, std::string_view lowerWord)
{
    return std::equal(text.begin(), text.end(), lowerWord.begin(), lowerWord.end(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

// KeePass marks concealed values with Protected="True" inside a database and with ProtectInMemory="True" in
// its plain XML export; either makes the field concealed.
bool isProtectedValue(std::span<const KeePassXMLParserDelegate::Attribute> attributes)
{
    return std::any_of(attributes.begin(), attributes.end(), [](const auto& attribute) {
        return (attribute.first == "Protected" || attribute.first == "ProtectInMemory") &&
               asciiEqualsIgnoringCase(attribute.second, "true");
    });
}

// Past this size a text node that needs more room gets what the source says it can still add: growing by doubling
// would copy a long value and, for a moment, hold it twice over.
constexpr std::size_t longNodeBytes = std::size_t{1} << 20;

void appendPiece(std::string& into, std::string_view piece, std::string_view source)
{
    // Take a full 1 MiB buffer, a 4 KiB piece and a source whose next "<" is 10 MiB away: the
    // candidates are 1 MiB + 4 KiB, 11 MiB and 1.5 MiB, so 11 MiB is reserved and the rest of the
    // node usually fits without another copy. Without a "<", find() gives npos and the source's
    // size is the bound.
    const std::size_t needed = into.size() + piece.size();
    if (needed > into.capacity() && needed > longNodeBytes && !source.empty()) {
        // Character data holds no "<" and decodes to at most its source's length (in UTF-8); a CDATA section or
        // another encoding can still need more, so the room never grows by less than half.
        const std::size_t bound = std::min(source.find('<'), source.size());
        into.reserve(std::max({needed, into.size() + bound, into.capacity() + into.capacity() / 2}));
    }
    into.append(piece);
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& words, std::string_view word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

} // namespace

KeePassXMLParserDelegate::KeePassXMLParserDelegate(const VornClock& clock, VornRandomSource& random,
                                                   ImportReport::Budget budget)
    : m_clock(clock), m_random(random), m_budget(budget)
{
}

void KeePassXMLParserDelegate::didStartElement(std::string_view name, std::span<const Attribute> attributes,
                                               std::uint64_t line)
{
    // Counted before the name is looked at, so a group's frame records the group's own depth and
    // its direct children stand at that depth plus one.
    ++m_elementDepth;
    if (name == "KeePassFile") {
        m_sawKeePassRoot = true;
    } else if (name == "Group") {
        m_groupStack.push_back({m_elementDepth, {}, {}, false, false});
    } else if (name == "RecycleBinUUID") {
        // Taken only outside groups. Groups are compared with it when their own name or UUID ends,
        // so it has to come before them in the document to take effect.
        if (m_groupStack.empty()) {
            m_inRecycleBinUUID = true;
            m_currentUUID.clear();
        }
    } else if (name == "UUID") {
        // Only a direct child counts: a group at depth 3 takes a UUID at depth 4, not one nested
        // at depth 5. The UUID of an entry is kept out by `m_inEntry`.
        if (!m_inEntry && !m_groupStack.empty() && m_groupStack.back().elementDepth + 1 == m_elementDepth) {
            m_inGroupUUID = true;
            m_currentUUID.clear();
        }
    } else if (name == "Name") {
        if (!m_inEntry && !m_groupStack.empty()) {
            m_inGroupName = true;
            m_currentGroupName.clear();
        }
    } else if (name == "History") {
        ++m_historyDepth;
    } else if (name == "Entry") {
        // Entries inside a History element are earlier states of the open entry; starting one of
        // them here would wipe the fields already read.
        if (m_historyDepth == 0) {
            m_inEntry = true;
            // A skipped entry can leave its texts and custom strings behind, because
            // finalizeEntry() returns before using them; without this reset they would leak into
            // the next entry.
            for (std::string* field : {&m_title, &m_username, &m_password, &m_url, &m_notes, &m_otp}) {
                field->clear();
            }
            m_otpTaken = false;
            m_customStrings.clear();
            m_customStringsCut = false;
            m_currentEntryTags.clear();
            m_currentEntryLine = line;
        }
    } else if (name == "String") {
        if (m_inEntry && m_historyDepth == 0) {
            m_inStringNode = true;
            m_currentKey.clear();
            m_currentValue.clear();
            m_currentValueProtected = false;
        }
    } else if (name == "Key") {
        if (m_inStringNode) {
            m_inKeyNode = true;
            m_currentKey.clear();
        }
    } else if (name == "Value") {
        if (m_inStringNode) {
            m_inValueNode = true;
            m_currentValue.clear();
            // Read now because the end event carries no attributes; the flag waits until the
            // String element closes.
            m_currentValueProtected = isProtectedValue(attributes);
        }
    } else if (name == "Tags") {
        if (m_inEntry && m_historyDepth == 0) {
            m_inTagsNode = true;
            m_currentEntryTags.clear();
        }
    }
}

void KeePassXMLParserDelegate::foundCharacters(std::string_view text, std::string_view source)
{
    // The text of one node may arrive in several pieces, so each is appended and trimming waits
    // for the end event. Text outside the flagged elements is dropped.
    if (m_inGroupName) {
        appendPiece(m_currentGroupName, text, source);
    } else if (m_inRecycleBinUUID || m_inGroupUUID) {
        appendPiece(m_currentUUID, text, source);
    } else if (m_inKeyNode) {
        appendPiece(m_currentKey, text, source);
    } else if (m_inValueNode) {
        appendPiece(m_currentValue, text, source);
    } else if (m_inTagsNode) {
        appendPiece(m_currentEntryTags, text, source);
    }
}

void KeePassXMLParserDelegate::didEndElement(std::string_view name)
{
    // Held at zero, so a stray end event cannot make the depth negative and upset the parent and
    // child comparison for groups.
    m_elementDepth = std::max<std::int64_t>(0, m_elementDepth - 1);
    if (name == "Name") {
        if (m_inGroupName) {
            if (!m_groupStack.empty()) {
                setGroupName(VornUnicodeText::trimmed(m_currentGroupName));
            }
            m_inGroupName = false;
        }
    } else if (name == "RecycleBinUUID") {
        if (m_inRecycleBinUUID) {
            m_recycleBinUUID = VornUnicodeText::trimmed(m_currentUUID);
            // An empty element counts as no UUID, which leaves recognition to the group names.
            m_hasRecycleBinUUID = !m_recycleBinUUID.empty();
            m_inRecycleBinUUID = false;
        }
    } else if (name == "UUID") {
        if (m_inGroupUUID) {
            if (!m_groupStack.empty()) {
                setGroupUUID(VornUnicodeText::trimmed(m_currentUUID));
            }
            m_inGroupUUID = false;
        }
    } else if (name == "Group") {
        if (!m_groupStack.empty()) {
            // The tag and the bin count have to be undone while the frame still exists; after the
            // pop nothing would remember what this group had added.
            GroupFrame& frame = m_groupStack.back();
            dropGroupTag(frame);
            if (frame.isRecycleBin) {
                --m_openRecycleBins;
            }
            m_groupStack.pop_back();
        }
    } else if (name == "History") {
        m_historyDepth = std::max<std::int64_t>(0, m_historyDepth - 1);
    } else if (name == "Key") {
        m_inKeyNode = false;
    } else if (name == "Value") {
        m_inValueNode = false;
    } else if (name == "String") {
        if (m_inStringNode) {
            // Only the key is trimmed: spaces at the ends of a password or note belong to the
            // value. A string without a key is dropped.
            std::string key = VornUnicodeText::trimmed(m_currentKey);
            if (!key.empty()) {
                takeString(std::move(key), std::move(m_currentValue), m_currentValueProtected);
            }
            // The value may have been moved away; clearing brings the buffer back to a known
            // state.
            m_currentValue.clear();
            m_inStringNode = false;
        }
    } else if (name == "Tags") {
        m_inTagsNode = false;
    } else if (name == "Entry") {
        // The end of a History entry fails this test, so only the current state of an entry
        // becomes an item.
        if (m_inEntry && m_historyDepth == 0) {
            finalizeEntry();
            m_inEntry = false;
        }
    }
}

ImportReport KeePassXMLParserDelegate::takeReport()
{
    ImportReport report;
    report.items = std::move(m_items);
    report.skipped = std::move(m_skipped);
    report.warnings = std::move(m_warnings);
    // A moved-from vector has no promised content, so each is cleared; a second call then returns
    // an empty report.
    m_items.clear();
    m_skipped.clear();
    m_warnings.clear();
    return report;
}

void KeePassXMLParserDelegate::skipEntry(ImportReport::SkipReason reason)
{
    m_skipped.push_back({"entry at line " + std::to_string(m_currentEntryLine), reason});
    // Skip records are charged as well, so a document full of skipped entries also meets the
    // budget.
    m_budget.spend(ImportReport::Budget::skipCost(m_skipped.back()), m_skipped.back().location);
}

void KeePassXMLParserDelegate::dropGroupTag(GroupFrame& frame)
{
    // A group's tag is the last on the path while the group is the innermost one open.
    if (frame.addsTag) {
        // The key goes too, so that a later sibling group of the same name can add its tag again.
        m_pathTagKeys.erase(VornUnicodeText::lowercased(m_pathTags.back()));
        m_pathTags.pop_back();
        frame.addsTag = false;
    }
}

void KeePassXMLParserDelegate::setGroupName(std::string name)
{
    GroupFrame& frame = m_groupStack.back();
    // A second Name element in the same group replaces the first, so the tag of the old name has
    // to go before the new one is added.
    dropGroupTag(frame);
    frame.name = std::move(name);
    // A name too long to ever fit the path's tag bytes is no path tag at all.
    if (!frame.name.empty() && frame.name.size() <= maxPathTagBytes) {
        std::string key = VornUnicodeText::lowercased(frame.name);
        // Names are compared without case: in the path Work/work only the outer group adds a tag.
        // The inner one keeps `addsTag` false, so closing it leaves the outer tag in place.
        if (!contains(genericGroupNames, key) && m_pathTagKeys.insert(std::move(key)).second) {
            m_pathTags.push_back(frame.name);
            frame.addsTag = true;
        }
    }
    updateRecycleBin(frame);
}

void KeePassXMLParserDelegate::setGroupUUID(std::string uuid)
{
    GroupFrame& frame = m_groupStack.back();
    frame.uuid = std::move(uuid);
    updateRecycleBin(frame);
}

void KeePassXMLParserDelegate::updateRecycleBin(GroupFrame& frame)
{
    // Once a UUID is known it alone decides, and a group merely called "Trash" is imported. Both
    // setters call this, so the order of Name and UUID within a group does not matter.
    const bool isRecycleBin = m_hasRecycleBinUUID ? frame.uuid == m_recycleBinUUID
                                                  : contains(recycleBinNames, VornUnicodeText::lowercased(frame.name));
    // The counter moves only when the answer changes, so checking a group twice does not count it
    // twice. Subgroups of a bin are covered because the count stays above zero until the bin
    // closes.
    if (isRecycleBin != frame.isRecycleBin) {
        m_openRecycleBins += isRecycleBin ? 1 : -1;
        frame.isRecycleBin = isRecycleBin;
    }
}

std::vector<std::string> KeePassXMLParserDelegate::entryTags(bool& cut) const
{
    cut = false;
    std::vector<std::string> tags;
    std::unordered_set<std::string> used;
    std::size_t pathBytes = 0;
    for (const std::string& tag : m_pathTags) {
        // The subtraction cannot wrap, as every accepted name fitted what was left. After a
        // 300-byte name 212 bytes remain, so a 250-byte name ends the loop, and deeper names are
        // left out even if they are short.
        if (tags.size() == maxPathTags || tag.size() > maxPathTagBytes - pathBytes) {
            break;
        }
        pathBytes += tag.size();
        used.insert(VornUnicodeText::lowercased(tag));
        tags.push_back(tag);
    }
    std::size_t start = 0;
    // For "a;b" the pieces start at 0 and 2, and the next start, 4, ends the loop. Empty text
    // gives one empty piece, which is dropped.
    while (start <= m_currentEntryTags.size()) {
        const std::size_t end = std::min(m_currentEntryTags.find_first_of(";,", start), m_currentEntryTags.size());
        std::string piece = VornUnicodeText::trimmed(std::string_view(m_currentEntryTags).substr(start, end - start));
        // Repeats are sorted out before the limit is tested, so a duplicate at the limit does not
        // report a cut. Path tags count towards that limit.
        if (!piece.empty() && used.insert(VornUnicodeText::lowercased(piece)).second) {
            if (tags.size() == ImportReport::maxItemParts) {
                cut = true;
                break;
            }
            tags.push_back(std::move(piece));
        }
        start = end + 1;
    }
    return tags;
}

void KeePassXMLParserDelegate::takeString(std::string key, std::string value, bool isProtected)
{
    // The entry's strings are moved into the item: a value may be as long as the document. A short one read in
    // pieces into a buffer grown past it is copied out instead, so the item keeps what it holds.
    value = fittedText(std::move(value));
    // A repeated standard key overwrites the earlier value, so the last one wins.
    if (key == "Title") {
        m_title = std::move(value);
    } else if (key == "UserName") {
        m_username = std::move(value);
    } else if (key == "Password") {
        m_password = std::move(value);
    } else if (key == "URL") {
        m_url = std::move(value);
    } else if (key == "Notes") {
        m_notes = std::move(value);
    } else if (contains(otpKeys, key)) {
        // Here the first one that is not blank wins; a blank one does not take the place.
        if (!m_otpTaken) {
            std::string trimmed = VornUnicodeText::trimmed(value);
            if (!trimmed.empty()) {
                m_otp = std::move(trimmed);
                m_otpTaken = true;
            }
        }
    } else if (!value.empty()) {
        // The flag only records the loss; finalizeEntry() turns it into a notice once the item has
        // a title.
        if (m_customStrings.size() == ImportReport::maxItemParts) {
            m_customStringsCut = true;
        } else {
            m_customStrings.push_back({std::move(key), std::move(value), isProtected});
        }
    }
}

void KeePassXMLParserDelegate::finalizeEntry()
{
    // Skipped entries count as well, and the added 1 is this entry, so the refusal comes before
    // its item is made.
    ImportExportError::requireImportableItemCount(m_items.size() + m_skipped.size() + 1);
    // Tested before the content, so an empty entry in the bin is reported as being in the bin.
    if (m_openRecycleBins > 0) {
        skipEntry(ImportReport::SkipReason::inRecycleBin);
        return;
    }

    std::string title = std::move(m_title), username = std::move(m_username), password = std::move(m_password),
                url = std::move(m_url), notes = std::move(m_notes);
    // These five fields alone decide; a one-time password or custom strings do not keep an entry.
    if (title.empty() && username.empty() && password.empty() && url.empty() && notes.empty()) {
        skipEntry(ImportReport::SkipReason::nothingToKeep);
        return;
    }

    const bool isNote = password.empty() && username.empty() && url.empty() && !notes.empty();
    // The URL is copied, not moved, because the item still needs it below.
    std::string itemTitle = !title.empty() ? std::move(title) : !url.empty() ? url : std::string(untitledEntryTitle);
    VaultItem item = VaultItem::makeNew(isNote ? VaultItemKind::secureNote : VaultItemKind::login,
                                        std::move(itemTitle), SecretEnvironment::personal, m_clock, m_random);
    item.username = std::move(username);
    item.password = std::move(password);
    item.url = std::move(url);
    item.totpURI = std::move(m_otp);
    item.notes = std::move(notes);
    // Reserving the exact count matters for the budget: itemCost() charges capacity, and a list
    // grown step by step would be charged for spare room.
    item.customFields.reserve(m_customStrings.size());
    for (EntryString& string : m_customStrings) {
        item.customFields.push_back(
            {VornUUID::random(m_random), std::move(string.key), std::move(string.value), string.isProtected});
    }
    m_customStrings.clear();
    bool tagsCut = false;
    item.tags = entryTags(tagsCut);
    // One entry can give two notices, one for each list that was cut.
    for (const auto& [cut, list] : {std::pair{m_customStringsCut, ImportReport::PartList::customFields},
                                    std::pair{tagsCut, ImportReport::PartList::tags}}) {
        if (cut) {
            m_warnings.push_back({ImportReport::Warning::partsLeftOut, m_currentEntryLine,
                                  ImportReport::noticeTitle(item.title), list});
            m_budget.spend(ImportReport::Budget::noticeCost(m_warnings.back()),
                           "entry at line " + std::to_string(m_currentEntryLine));
        }
    }
    // The cost has to be taken after the tags are set and before the move below, which would leave
    // little to measure. If it does not fit, the exception ends the import before the item is
    // added.
    m_budget.spend(ImportReport::Budget::beyondOrdinary(ImportReport::Budget::itemCost(item)),
                   "entry at line " + std::to_string(m_currentEntryLine));
    m_items.push_back(std::move(item));
}
