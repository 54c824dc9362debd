#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/core/models/VaultItem.h"
#include "kelo/core/services/ImportReport.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/core/VornRandomSource.h"
#include "vornkit/core/VornSecureBuffer.h"

// CSV exchange: an export for spreadsheets and other password managers, and an import that recognises
// columns by their header words.
namespace ImportExportEngine {

// The header line the export writes, unquoted.
inline constexpr std::string_view csvExportHeader = "Title,Kind,URL,Username,Password,OTPAuth,Environment,Tags,Notes";

// The header line and one line per item, in order, each ended by LF. Every field is quoted and guarded
// against formula evaluation (a leading "=", "+", "-", "@", tab or CR gets an apostrophe). Cannot fail.
[[nodiscard]] VornSecureBuffer exportCSV(const std::vector<VaultItem>& items);

// Writes exportCSV(items) to `target` as a new owner-only (0600) file that replaces the target atomically;
// the folder keeps its mode. Throws VornPrivateFile::FileError when it cannot be written.
void exportCSVFile(const std::vector<VaultItem>& items, const std::filesystem::path& target);

// One new login item per data row, in row order. Throws ImportExportError: invalidCSV when there is no data row
// or the header has none of the title, URL, username and password words; inputTooLarge above
// ImportExportError::maxInputBytes; invalidTextEncoding when the text is not UTF-8 (naming the line); tooMuchToKeep
// (naming the row) when the items would pass the import's budget.
[[nodiscard]] std::vector<VaultItem> importCSV(std::string_view text,
                                               const VornClock& clock,
                                               VornRandomSource& random);
// The same items, with a warning `unclosedQuote` naming the line of a quote that the text never closes, and
// `partsLeftOut` for a row of more than ImportReport::maxItemParts tags.
[[nodiscard]] ImportReport importCSVReport(std::string_view text, const VornClock& clock, VornRandomSource& random,
                                           ImportReport::Allowance allowance = {});

// The rows of the text, each a list of raw (untrimmed) cells. A leading byte-order mark is dropped, quotes may
// open anywhere in a cell, CR, LF and CRLF end rows, and rows of one empty cell are dropped. Cannot fail.
[[nodiscard]] std::vector<std::vector<std::string>> parseCSVRows(std::string_view text);

} // namespace ImportExportEngine
