// .env reading never fails; whatever it reads writes back as text that reads back to the same entries. An entry
// made from any text is either written so that it reads back the same, or refused by name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kelo/core/services/ImportExportEngineDotEnv.h"
#include "kelo/core/services/SSHAndEnvError.h"
#include "vornkit/core/VornRandomSource.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "vornkit/utilities/VornUtf8.h"

namespace {

bool sameEntries(const std::vector<EnvEntry>& written, const std::vector<EnvEntry>& read)
{
    if (read.size() != written.size()) {
        return false;
    }
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (VornUnicodeText::trimmed(written[i].key) != read[i].key || written[i].value != read[i].value ||
            (!VornUnicodeText::isBlank(written[i].comment) && written[i].comment != read[i].comment)) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entries = ImportExportEngine::parseDotEnv(text, VornSystemRandomSource::shared());
    // What the reader made, the writer can always write.
    const auto written = ImportExportEngine::serializeDotEnv(entries);
    const auto reread = ImportExportEngine::parseDotEnv(written, VornSystemRandomSource::shared());
    if (!sameEntries(entries, reread) || ImportExportEngine::serializeDotEnv(reread) != written) {
        std::abort();
    }
    (void)ImportExportEngine::diffDotEnv(entries, text);

    // The input's halves as one entry's key and value (texts of a vault are UTF-8).
    if (!VornUtf8::isValid(text)) {
        return 0;
    }
    std::size_t half = text.size() / 2;
    while (half < text.size() && (static_cast<unsigned char>(text[half]) & 0xC0) == 0x80) {
        ++half;
    }
    const std::vector<EnvEntry> made = {
        EnvEntry{VornUUID(), std::string(text.substr(0, half)), std::string(text.substr(half)), false, ""}};
    try {
        const auto madeText = ImportExportEngine::serializeDotEnv(made);
        const bool blankKey = VornUnicodeText::trimmed(made[0].key).empty();
        if (blankKey ? !madeText.empty() : !sameEntries(made, ImportExportEngine::parseDotEnv(madeText, VornSystemRandomSource::shared()))) {
            std::abort();
        }
    } catch (const SSHAndEnvError& refused) {
        if (refused.errorCase() != SSHAndEnvError::Case::unwritableEnvEntry) {
            std::abort();
        }
    }
    return 0;
}
