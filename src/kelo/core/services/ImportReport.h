#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelo/core/models/VaultItem.h"
#include "kelo/core/models/VaultItemLimits.h"
#include "kelo/core/services/ImportExportError.h"

// What the allocator takes for one block of `bytes`: its header, rounded up to 16 bytes, 32 at least.
[[nodiscard]] constexpr std::size_t importBlockBytes(std::size_t bytes) noexcept
{
    return std::max<std::size_t>(32, (bytes + sizeof(std::size_t) + 15) / 16 * 16);
}

// `text` as an item keeps it, in a buffer of about its own size. A reader's buffer grows by doubling, or is one
// reused from a longer value, or lost its ends to trimming; once its spare room passes an eighth of the text, the
// text alone is copied into a buffer of its size (as the JSON reader does for its strings). One near its size is
// moved, so a long value is never copied.
[[nodiscard]] inline std::string fittedText(std::string&& text)
{
    if (text.capacity() - text.size() > text.size() / 8) {
        return std::string(text);
    }
    return std::move(text);
}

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
    static constexpr std::size_t maxItemParts = VaultItemLimits::maxImportedParts;
    // The title a notice names its item by: a long one is cut to its first characters.
    [[nodiscard]] static std::string noticeTitle(std::string_view title);
    // A skipped record of a kind no real export repeats (a malformed list) is listed up to here; beyond it, such
    // records are only counted in `unlistedSkips`, so a file of them costs no memory per record.
    static constexpr std::size_t maxListedSkips = 100;

    // How much memory one import may keep, set against the size of its input: every format counts what it keeps
    // (items, their parts and texts, the names and lists it holds while reading) as it keeps it, and refuses the
    // input with ImportExportError::tooMuchToKeep once that passes `timesInput` times the input plus `floorBytes`.
    // Each item is first given its record (`ordinaryItemBytes`), whatever its text: the number of ordinary items is
    // bound by maxImportItems alone, and the budget bites on what costs far more than their text (millions of
    // parts, empty or repeated records). The floor holds what an ordinary export of that many items keeps beyond
    // their records (a URL and a few tags each) when its text is short. With the input held beside it, an import's
    // peak stays within three times the input, 60 MB and what its accepted items take.
    struct Allowance {
        std::size_t timesInput = 2;
        std::size_t floorBytes = std::size_t{24} * 1024 * 1024;
    };
    class Budget {
    public:
        Budget(std::size_t inputBytes, Allowance allowance) noexcept;
        explicit Budget(std::size_t inputBytes) noexcept;

        // Counts `bytes` more kept; throws tooMuchToKeep naming `location` (never a value) once over the allowance.
        void spend(std::size_t bytes, std::string_view location);
        // Counts `bytes` more kept when they fit; false, counting nothing, when they do not.
        [[nodiscard]] bool trySpend(std::size_t bytes) noexcept;
        [[nodiscard]] std::size_t spent() const noexcept { return m_spent; }
        [[nodiscard]] std::size_t allowed() const noexcept { return m_allowed; }

        // The memory a kept text takes beyond its own object, as the allocator gives it: nothing for a short one
        // held inside the object.
        [[nodiscard]] static std::size_t textCost(const std::string& text) noexcept;
        // What the allocator takes for one block of `bytes`: its header, rounded up to 16 bytes, 32 at least.
        [[nodiscard]] static constexpr std::size_t blockCost(std::size_t bytes) noexcept
        {
            return importBlockBytes(bytes);
        }
        // The most a copy of a shared name (a folder's, a vault's) takes as one more tag of an item: names become
        // tags only up to ImportExportError::maxSharedTagBytes, so an item within that cap is an ordinary item,
        // and its copy is given to it beside the budget as its record is.
        static constexpr std::size_t sharedNameBytes =
            importBlockBytes(sizeof(std::string)) + importBlockBytes(ImportExportError::maxSharedTagBytes + 1);
        [[nodiscard]] static constexpr std::size_t beyondSharedName(std::size_t copyBytes) noexcept
        {
            return copyBytes > sharedNameBytes ? copyBytes - sharedNameBytes : 0;
        }
        // The memory one item takes with everything it holds.
        [[nodiscard]] static std::size_t itemCost(const VaultItem& item) noexcept;
        // What every item takes whatever its text: its record. Given to each item beside the budget, it is at most
        // maxImportItems records in all, so an import refused at its budget still stays near three times its input
        // and 60 MB.
        static constexpr std::size_t ordinaryItemBytes = sizeof(VaultItem);
        // The part of an item's cost (with whatever the import keeps beside it) an import's budget counts: what
        // passes an ordinary item's.
        [[nodiscard]] static constexpr std::size_t beyondOrdinary(std::size_t itemBytes) noexcept
        {
            return itemBytes > ordinaryItemBytes ? itemBytes - ordinaryItemBytes : 0;
        }
        // Gives back `bytes` counted before (a block freed once its contents moved).
        void release(std::size_t bytes) noexcept { m_spent -= std::min(bytes, m_spent); }
        // What may still be kept.
        [[nodiscard]] std::size_t left() const noexcept { return m_allowed - m_spent; }
        [[nodiscard]] static std::size_t entryCost(const EnvEntry& entry) noexcept;
        [[nodiscard]] static std::size_t noticeCost(const Notice& notice) noexcept;
        [[nodiscard]] static std::size_t skipCost(const SkippedRecord& skipped) noexcept;

    private:
        std::size_t m_allowed;
        std::size_t m_spent = 0;
    };

    std::vector<VaultItem> items;
    std::vector<SkippedRecord> skipped;
    // Skipped records beyond the `maxListedSkips` listed of their kind.
    std::size_t unlistedSkips = 0;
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
