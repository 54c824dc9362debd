#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "kelo/core/models/VaultItem.h"
#include "kelo/core/services/ImportReport.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/core/VornRandomSource.h"

// Import of the unencrypted XML export of a KeePassXC 2.x database (root element "KeePassFile").
namespace ImportExportEngine {

// New login and secure-note items for the current entries, in document order; entries in a recycle bin,
// history versions and entries with nothing to keep are left out. Throws ImportExportError (emptyInput,
// inputTooLarge) or ExternalVaultImportError::invalidKeePassXML for a malformed document, a document with a
// DOCTYPE or entity declaration, or one without a KeePassFile element; never returns part of a document.
[[nodiscard]] std::vector<VaultItem> importKeePassXML(std::span<const std::uint8_t> document,
                                                      const VornClock& clock,
                                                      VornRandomSource& random);
[[nodiscard]] std::vector<VaultItem> importKeePassXML(std::string_view document,
                                                      const VornClock& clock,
                                                      VornRandomSource& random);

// The same import, also naming every entry it left out and why. The items and the entries left out are counted
// against the import's budget: past it the import throws ImportExportError::tooMuchToKeep naming the entry's line.
[[nodiscard]] ImportReport importKeePassXMLReport(std::span<const std::uint8_t> document,
                                                  const VornClock& clock,
                                                  VornRandomSource& random,
                                                  ImportReport::Allowance allowance = {});

} // namespace ImportExportEngine

namespace ImportExportEngine::detail {

// The same import with the document handed to the XML parser `pieceBytes` at a time (the import above uses pieces
// of 64 KiB); the result never depends on the size of the pieces. `scannedBytes`, when given, receives how many
// bytes the parser read: each piece, and each time again the token left unfinished at the end of the one before.
[[nodiscard]] ImportReport importKeePassXMLReportInPieces(std::span<const std::uint8_t> document,
                                                          const VornClock& clock,
                                                          VornRandomSource& random,
                                                          std::size_t pieceBytes,
                                                          std::size_t* scannedBytes = nullptr,
                                                          ImportReport::Allowance allowance = {});

} // namespace ImportExportEngine::detail
