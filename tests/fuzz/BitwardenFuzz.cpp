// Bitwarden JSON import: any input gives items or ImportExportError; the items export and import again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kelo/core/services/ImportExportEngineBitwardenExport.h"
#include "kelo/core/services/ImportExportEngineBitwardenImport.h"
#include "kelo/core/services/ImportExportError.h"
#include "vornkit/core/VornSystemClock.h"
#include "vornkit/core/VornRandomSource.h"

// Any exception other than ImportExportError leaves this function uncaught and ends the process,
// which the fuzzer records as a crash just like the abort below.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const auto items = ImportExportEngine::importBitwardenJSON(std::span<const std::uint8_t>(data, size),
                                                                   VornSystemClock::shared(), VornSystemRandomSource::shared());
        // No items is a valid outcome, so the run ends before the export.
        if (items.empty()) {
            return 0;
        }
        const auto exported = ImportExportEngine::exportBitwardenJSON(items);
        // Going out and back may neither drop nor double an item: three items that come back as
        // two abort the run.
        if (ImportExportEngine::importBitwardenJSON(exported.bytes(), VornSystemClock::shared(),
                                                    VornSystemRandomSource::shared()).size() != items.size()) {
            std::abort();
        }
    } catch (const ImportExportError&) {
    }
    return 0;
}
