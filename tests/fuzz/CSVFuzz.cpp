// CSV import: any input gives items or ImportExportError; every text an item keeps sits in a buffer of about its
// size; the items export and import again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kelo/core/services/ImportExportEngineCSV.h"
#include "kelo/core/services/ImportExportError.h"
#include "vornkit/core/VornSystemClock.h"
#include "vornkit/core/VornRandomSource.h"

namespace {

void requireNearItsSize(const std::string& text)
{
    // The inline buffer of an empty string sets the floor: where that is 15, a 10-byte text may
    // use it all, though the sum gives 11. Longer texts get an eighth of slack, 800 bytes up to
    // 900.
    if (text.capacity() > std::max(std::string().capacity(), text.size() + text.size() / 8)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)ImportExportEngine::parseCSVRows(text);
    // The row parser above runs outside this try, so even an ImportExportError from it counts as a
    // crash.
    try {
        const auto items = ImportExportEngine::importCSV(text, VornSystemClock::shared(),
                                                         VornSystemRandomSource::shared());
        for (const VaultItem& item : items) {
            // Pointers keep the item's own strings under test; a copy would have a fresh buffer
            // and hide the original's capacity.
            for (const std::string* kept :
                 {&item.title, &item.username, &item.password, &item.url, &item.totpURI, &item.notes}) {
                requireNearItsSize(*kept);
            }
            std::for_each(item.tags.begin(), item.tags.end(), requireNearItsSize);
        }
        const auto exported = ImportExportEngine::exportCSV(items);
        (void)ImportExportEngine::importCSV(exported.view(), VornSystemClock::shared(),
                                            VornSystemRandomSource::shared());
    } catch (const ImportExportError&) {
    }
    return 0;
}
