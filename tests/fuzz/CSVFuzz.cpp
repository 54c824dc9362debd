// CSV import: any input gives items or ImportExportError; the items export and import again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kelo/core/services/ImportExportEngineCSV.h"
#include "kelo/core/services/ImportExportError.h"
#include "vornkit/core/VornSystemClock.h"
#include "vornkit/core/VornRandomSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)ImportExportEngine::parseCSVRows(text);
    try {
        const auto items = ImportExportEngine::importCSV(text, VornSystemClock::shared(),
                                                         VornSystemRandomSource::shared());
        const auto exported = ImportExportEngine::exportCSV(items);
        (void)ImportExportEngine::importCSV(exported.view(), VornSystemClock::shared(),
                                            VornSystemRandomSource::shared());
    } catch (const ImportExportError&) {
    }
    return 0;
}
