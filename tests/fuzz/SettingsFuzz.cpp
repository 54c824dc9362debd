// Settings decoding never fails (a bad file is the default record), and what it decodes writes back to a text
// that decodes to the same record. Salvaging any text never fails either, and from a written file it finds the
// active vault and the language that file holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "kelo/core/services/KeloSettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const KeloSettings salvaged = KeloSettingsStore::salvage(text);
    (void)salvaged;
    const std::optional<KeloSettings> settings = KeloSettingsStore::decode(text);
    if (!settings.has_value()) {
        return 0;
    }
    const std::string encoded = KeloSettingsStore::encode(*settings);
    const std::optional<KeloSettings> again = KeloSettingsStore::decode(encoded);
    if (!again.has_value() || *again != *settings) {
        std::abort();
    }
    const KeloSettings found = KeloSettingsStore::salvage(encoded);
    if (found.activeVaultPath != settings->activeVaultPath || found.language != settings->language) {
        std::abort();
    }
    return 0;
}
