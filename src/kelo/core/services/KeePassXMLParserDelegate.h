#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kelo/core/services/ImportReport.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/core/VornRandomSource.h"

// The event side of one KeePass 2 XML import: a small nesting automaton over element starts, character data and
// element ends that collects the current (non-history) entries with their group path. It never fails on
// structure; the driver decides whether the document as a whole was acceptable. Lives for one import.
class KeePassXMLParserDelegate {
public:
    using Attribute = std::pair<std::string_view, std::string_view>;

    // What the import keeps (items, their parts, the entries skipped) is counted against `budget`: past it an entry's
    // end throws ImportExportError::tooMuchToKeep.
    KeePassXMLParserDelegate(const VornClock& clock, VornRandomSource& random, ImportReport::Budget budget);

    // `line` is where the element starts; it only names skipped entries.
    void didStartElement(std::string_view name, std::span<const Attribute> attributes, std::uint64_t line);
    // One piece of a text node; a node may arrive in several pieces. `source`, when given, is the document from
    // where the piece starts: the text up to its next "<" bounds what the piece and its node's following ones can
    // add, so a long node is given its room once instead of being copied as it grows.
    void foundCharacters(std::string_view text, std::string_view source = {});
    void didEndElement(std::string_view name);

    // Room for the items expected, so the list is not moved while it grows.
    void reserveItems(std::size_t count) { m_items.reserve(count); }

    [[nodiscard]] bool sawKeePassRoot() const noexcept { return m_sawKeePassRoot; }
    // The finished items in the order their entries ended, and the entries left out.
    [[nodiscard]] ImportReport takeReport();

private:
    struct EntryString {
        std::string key;
        std::string value;
        bool isProtected = false;
    };

    // One open group. Its tag and its recycle-bin standing are kept on the path as they become known, so an
    // entry never walks the groups above it.
    struct GroupFrame {
        std::int64_t elementDepth = 0;
        std::string uuid;
        std::string name; // trimmed
        bool addsTag = false;
        bool isRecycleBin = false;
    };

    // Sorts a finished string of the current entry into its place: a standard field, the one-time password, or a
    // custom field while the entry has room for one.
    void takeString(std::string key, std::string value, bool isProtected);
    void finalizeEntry();
    void skipEntry(ImportReport::SkipReason reason);
    [[nodiscard]] std::vector<std::string> entryTags(bool& cut) const;
    void setGroupName(std::string name);
    void setGroupUUID(std::string uuid);
    void updateRecycleBin(GroupFrame& frame);
    void dropGroupTag(GroupFrame& frame);

    const VornClock& m_clock;
    VornRandomSource& m_random;
    ImportReport::Budget m_budget;

    bool m_sawKeePassRoot = false;
    std::vector<VaultItem> m_items;
    std::int64_t m_elementDepth = 0;
    std::vector<GroupFrame> m_groupStack; // outermost first
    // The distinct tags of the open groups' names, outermost first, and their lower-case forms.
    std::vector<std::string> m_pathTags;
    std::unordered_set<std::string> m_pathTagKeys;
    std::int64_t m_openRecycleBins = 0;
    // The database's own record of its recycle bin; group names decide only when the file has none.
    bool m_hasRecycleBinUUID = false;
    std::string m_recycleBinUUID;
    bool m_inRecycleBinUUID = false;
    bool m_inGroupUUID = false;
    std::string m_currentUUID;
    bool m_inGroupName = false;
    std::string m_currentGroupName;
    std::int64_t m_historyDepth = 0;
    bool m_inEntry = false;
    bool m_inStringNode = false;
    bool m_inKeyNode = false;
    bool m_inValueNode = false;
    std::string m_currentKey;
    std::string m_currentValue;
    bool m_currentValueProtected = false;
    // The current entry's strings as they end: the standard ones by key (a later one replaces an earlier), the
    // first non-empty one-time password, and the custom ones with a value, at most ImportReport::maxItemParts.
    std::string m_title, m_username, m_password, m_url, m_notes, m_otp;
    bool m_otpTaken = false;
    std::vector<EntryString> m_customStrings;
    bool m_customStringsCut = false;
    std::string m_currentEntryTags;
    bool m_inTagsNode = false;

    std::uint64_t m_currentEntryLine = 0;
    std::vector<ImportReport::SkippedRecord> m_skipped;
    std::vector<ImportReport::Notice> m_warnings;
};
