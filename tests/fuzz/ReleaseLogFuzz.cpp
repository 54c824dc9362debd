// The release log file: reading never fails, and every record read gives its texts.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzScratch.h"
#include "vornkit/language/VornLanguage.h"
#include "vornkit/resources/VornReleaseLogReader.h"

// The input becomes the log file in the scratch folder and is loaded from there, so file reading
// is exercised along with decoding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = fuzzScratchFolder() / VornReleaseLogReader::resourceFileName;
    writeFuzzFile(file, data, size);
    // The lowest bit of the first byte picks the filter: 'a' (0x61) loads with it, 'b' (0x62)
    // without. An empty input has no byte to test, so size is checked first.
    const auto filter = size > 0 && (data[0] & 1) ? std::optional<std::string>("VornKelo") : std::nullopt;
    for (const VornReleaseLogRecord& record : VornReleaseLogReader::loadBundled(filter, fuzzScratchFolder())) {
        (void)record.id();
        (void)record.shortDate();
        for (const VornLanguage language : {VornLanguage::en, VornLanguage::ptPT, VornLanguage::zhHant}) {
            (void)record.localizedSummary(language);
            (void)record.localizedDetails(language);
        }
    }
    return 0;
}
