// KeePassXC XML import: any input gives items or one of the import errors, and the same ones whether the XML
// parser is given the document whole or in small pieces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "kelo/core/services/ExternalVaultImportError.h"
#include "kelo/core/services/ImportExportError.h"
#include "kelo/core/services/ImportExportEngineKeePassXML.h"
#include "vornkit/core/VornSystemClock.h"
#include "vornkit/core/VornRandomSource.h"

namespace {

// What an import gave, apart from the fresh ids and times of its items.
std::vector<std::string> outcome(std::span<const std::uint8_t> document, std::size_t pieceBytes)
{
    std::vector<std::string> seen;
    try {
        const ImportReport report = ImportExportEngine::detail::importKeePassXMLReportInPieces(
            document, VornSystemClock::shared(), VornSystemRandomSource::shared(), pieceBytes);
        for (const VaultItem& item : report.items) {
            seen.push_back(item.title + '\0' + item.username + '\0' + item.password + '\0' + item.notes);
        }
        for (const ImportReport::SkippedRecord& skipped : report.skipped) {
            seen.push_back(skipped.location + '\0' + std::to_string(static_cast<int>(skipped.reason)));
        }
    } catch (const ImportExportError& error) {
        seen.push_back(error.what());
    } catch (const ExternalVaultImportError& error) {
        seen.push_back(error.what());
    }
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> document(data, size);
    const std::size_t smallPieces = size == 0 ? 1 : 1 + data[size - 1] % 13;
    if (outcome(document, size) != outcome(document, smallPieces)) {
        std::abort();
    }
    return 0;
}
