// Model catalog decoding: any input either decodes or gives VornJson::Error, and a decoded catalog (or sync
// record) encodes to JSON that decodes to an equal value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vornkit/ai/VornAIModelCatalogDocument.h"
#include "vornkit/ai/VornAIModelSyncMeta.h"
#include "vornkit/json/VornJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto document = VornAIModelCatalogDocument::decode(text);
        const auto again = VornAIModelCatalogDocument::decode(VornJson::dumpCompact(nlohmann::json(document)));
        if (!(again == document)) {
            std::abort();
        }
        (void)document.model(document.models.empty() ? std::string_view("x") : document.models.front().id);
        (void)document.filteredModels("ollama", "LOCAL", "chat", true, true);
    } catch (const VornJson::Error&) {
    }
    try {
        const auto meta = VornJson::parse(text).get<VornAIModelSyncMeta>();
        const auto again = VornJson::parse(VornJson::dumpPretty(nlohmann::json(meta))).get<VornAIModelSyncMeta>();
        if (!(again == meta)) {
            std::abort();
        }
    } catch (const VornJson::Error&) {
    }
    return 0;
}
