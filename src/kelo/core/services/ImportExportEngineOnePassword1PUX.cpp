// The .1pux archive form of the 1Password import: its export member read through unzip, then imported as JSON.
#include "kelo/core/services/ImportExportEngineOnePassword.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "kelo/core/services/ImportExportError.h"
#include "kelo/core/services/OnePasswordArchive.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace ImportExportEngine {

ImportReport importOnePassword1PUXReport(const std::filesystem::path& file, const VornClock& clock,
                                         VornRandomSource& random, ImportReport::Allowance allowance)
{
    const std::string extension = VornUnicodeText::lowercased(file.extension().string());
    if (extension == ".json" || extension == ".data") {
        const std::optional<std::vector<std::uint8_t>> bytes =
            VornPrivateFile::readRegularFile(file, ImportExportError::maxInputBytes);
        if (!bytes) {
            throw ImportExportError(ImportExportError::Case::inputTooLarge);
        }
        return importOnePasswordJSONReport(*bytes, clock, random, allowance);
    }
    // The archive is the input: its member, held whole while it is read, and what the import keeps are both set
    // against the archive's size, so a small archive of a member many times larger is refused as it expands.
    std::error_code sizeError;
    const std::uintmax_t archiveBytes = std::filesystem::file_size(file, sizeError);
    if (sizeError) {
        // Not a file that can be measured: the reading names why.
        (void)OnePasswordArchive::readExportData(file);
    }
    ImportReport::Budget archiveBudget(static_cast<std::size_t>(archiveBytes), allowance);
    std::vector<std::uint8_t> exportData;
    try {
        exportData = OnePasswordArchive::readExportData(file, OnePasswordArchive::unzipProgram,
                                                        OnePasswordArchive::unzipTimeLimit, archiveBudget.left());
    } catch (const ImportExportError& error) {
        if (error.errorCase() == ImportExportError::Case::inputTooLarge &&
            archiveBudget.left() < ImportExportError::maxInputBytes) {
            throw ImportExportError(ImportExportError::Case::tooMuchToKeep, std::string(OnePasswordArchive::exportMember));
        }
        throw;
    }
    archiveBudget.spend(exportData.size(), OnePasswordArchive::exportMember);
    return importOnePasswordJSONReport(exportData, clock, random, {.timesInput = 0, .floorBytes = archiveBudget.left()});
}

std::vector<VaultItem> importOnePassword1PUX(const std::filesystem::path& file, const VornClock& clock,
                                             VornRandomSource& random)
{
    return importOnePassword1PUXReport(file, clock, random).items;
}

} // namespace ImportExportEngine
