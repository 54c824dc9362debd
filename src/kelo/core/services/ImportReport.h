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
    };

    struct Notice {
        Warning warning = Warning::unclosedQuote;
        // The line of the source where it stands, counted from 1.
        std::size_t line = 0;

        bool operator==(const Notice&) const = default;
    };

    std::vector<VaultItem> items;
    std::vector<SkippedRecord> skipped;
    std::vector<Notice> warnings;

    bool operator==(const ImportReport&) const = default;
};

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
