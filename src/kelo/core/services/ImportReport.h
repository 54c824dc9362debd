#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/core/models/VaultItem.h"

// What one import produced: the new items in source order, and every source record it left out, so the
// caller can tell the user how many were not taken and why. A failed import throws instead and gives neither.
struct ImportReport {
    enum class SkipReason {
        inRecycleBin,   // a KeePass entry in a group named "Recycle Bin" or "Trash"
        nothingToKeep,  // a KeePass entry without title, user name, password, URL and notes
        archived,       // a 1Password item whose state is "archived"
        malformedList,  // a 1Password account or vault whose list is missing or holds a non-object
    };

    struct SkippedRecord {
        // Where the record stands: "entry at line 42", "accounts[0].vaults[1]". Never a value from the input.
        std::string location;
        SkipReason reason = SkipReason::nothingToKeep;

        bool operator==(const SkippedRecord&) const = default;
    };

    // Something in the source the import went on past, that may have changed what it made.
    enum class Warning {
        unclosedQuote, // a CSV quote still open at the end of the text: every later row became part of one cell
        partsLeftOut,  // one record held more parts of one kind than an item keeps: only the first were read
    };

    // The lists of one record that an item keeps at most `maxItemParts` of.
    enum class PartList {
        customFields,
        tags,
        sections,
    };

    struct Notice {
        Warning warning = Warning::unclosedQuote;
        // The line of the source where it stands, counted from 1 (unclosedQuote).
        std::size_t line = 0;
        // The item made from the record and the list that was cut (partsLeftOut).
        std::string itemTitle;
        PartList list = PartList::customFields;

        bool operator==(const Notice&) const = default;
    };

    // More parts of one list than any real export gives a record; one holding more is read up to here and the
    // rest left out with a notice, so one record cannot cost many times the input's size.
    static constexpr std::size_t maxItemParts = 1000;
    // The title a notice names its item by: a long one is cut to its first characters.
    [[nodiscard]] static std::string noticeTitle(std::string_view title);

    std::vector<VaultItem> items;
    std::vector<SkippedRecord> skipped;
    std::vector<Notice> warnings;

    bool operator==(const ImportReport&) const = default;
};

inline std::string ImportReport::noticeTitle(std::string_view title)
{
    constexpr std::size_t longest = 80;
    if (title.size() <= longest) {
        return std::string(title);
    }
    // Cut at a character's start: UTF-8 continuation bytes are 10xxxxxx.
    std::size_t end = longest;
    while (end > 0 && (static_cast<unsigned char>(title[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(title.substr(0, end)) + "\u2026";
}

[[nodiscard]] inline std::string_view rawValue(ImportReport::PartList list) noexcept
{
    switch (list) {
    case ImportReport::PartList::customFields:
        return "customFields";
    case ImportReport::PartList::tags:
        return "tags";
    case ImportReport::PartList::sections:
        return "sections";
    }
    return {}; // unreachable
}

[[nodiscard]] inline std::string_view rawValue(ImportReport::SkipReason reason) noexcept
{
    switch (reason) {
    case ImportReport::SkipReason::inRecycleBin:
        return "inRecycleBin";
    case ImportReport::SkipReason::nothingToKeep:
        return "nothingToKeep";
    case ImportReport::SkipReason::archived:
        return "archived";
    case ImportReport::SkipReason::malformedList:
        return "malformedList";
    }
    return {}; // unreachable
}
