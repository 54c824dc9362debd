#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "kelo/core/models/VaultItemLimits.h"
#include "vornkit/core/VornError.h"

// The error of the CSV and Bitwarden importers; `emptyInput` and the size, encoding and encryption refusals
// are raised by every importer. Equality and hashing look at the case alone. `location()` names the line,
// record or key where the fault was found (empty when the whole input is at fault); it is part of `what()`
// and never holds a value from the input.
class ImportExportError final : public VornError {
public:
    enum class Case {
        invalidJSON,
        emptyInput,
        invalidCSV,
        // The input is larger than `maxInputBytes`; refused before any parsing.
        inputTooLarge,
        // Text input (CSV) that is not UTF-8; a guessed encoding would silently garble every value.
        invalidTextEncoding,
        // A Bitwarden export whose `encrypted` flag is true holds cipher strings, not passwords.
        encryptedExport,
        // More items than one import takes; refused before any item is made.
        tooManyItems,
        // What the input makes would take many times the input's own size in memory (ImportReport::Budget).
        tooMuchToKeep,
    };

    // Every import refuses input above this size before parsing it.
    static constexpr std::size_t maxInputBytes = std::size_t{64} * 1024 * 1024;
    // The check every importer makes first: `emptyInput` for no bytes, `inputTooLarge` above `maxInputBytes`.
    static void requireImportableSize(std::size_t size);
    // Imports make at most this many items: a vault item costs far more memory than its row or record does, so
    // the byte limit alone would let a file of tiny rows exhaust memory.
    static constexpr std::size_t maxImportItems = VaultItemLimits::maxImportItems;
    // `tooManyItems` above `maxImportItems`.
    static void requireImportableItemCount(std::size_t count);
    // Every item keeps its own copy of a name it shares with others (a folder, a vault, a group path), so such
    // names become tags only up to this many bytes in all; beyond it, a long shared name would cost its length
    // once per item.
    static constexpr std::size_t maxSharedTagBytes = 512;

    explicit ImportExportError(Case errorCase, std::string location = {});

    [[nodiscard]] Case errorCase() const noexcept { return m_case; }
    [[nodiscard]] const std::string& location() const noexcept { return m_location; }
    [[nodiscard]] std::string description() const override;

    bool operator==(const ImportExportError& other) const noexcept { return m_case == other.m_case; }

private:
    Case m_case;
    std::string m_location;
};

[[nodiscard]] std::string_view rawValue(ImportExportError::Case errorCase) noexcept;

template <>
struct std::hash<ImportExportError> {
    std::size_t operator()(const ImportExportError& error) const noexcept
    {
        return std::hash<int>{}(static_cast<int>(error.errorCase()));
    }
};
