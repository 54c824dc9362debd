// 1Password export.data / flat JSON import: any input gives items or one of the import errors.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kelo/core/services/ExternalVaultImportError.h"
#include "kelo/core/services/ImportExportError.h"
#include "kelo/core/services/ImportExportEngineOnePassword.h"
#include "vornkit/core/VornSystemClock.h"
#include "vornkit/core/VornRandomSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        (void)ImportExportEngine::importOnePasswordJSONReport(std::span<const std::uint8_t>(data, size),
                                                              VornSystemClock::shared(), VornSystemRandomSource::shared());
    } catch (const ImportExportError&) {
    } catch (const ExternalVaultImportError&) {
    }
    return 0;
}
