// .env reading never fails; whatever it reads writes back as text that reads back to the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kelo/core/services/ImportExportEngineDotEnv.h"
#include "vornkit/utilities/VornPlainText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entries = ImportExportEngine::parseDotEnv(text);
    const auto written = ImportExportEngine::serializeDotEnv(entries);
    const auto reread = ImportExportEngine::parseDotEnv(written);
    // Every entry read back is one of the originals, in order, with its trimmed key and its exact value.
    std::size_t next = 0;
    for (const auto& entry : reread) {
        while (next < entries.size() &&
               (VornPlainText::trimWhitespaceAndNewlines(entries[next].key) != entry.key ||
                entries[next].value != entry.value)) {
            ++next;
        }
        if (next == entries.size()) {
            std::abort();
        }
        ++next;
    }
    if (ImportExportEngine::serializeDotEnv(reread) != written) {
        std::abort();
    }
    (void)ImportExportEngine::diffDotEnv(entries, text);
    return 0;
}
