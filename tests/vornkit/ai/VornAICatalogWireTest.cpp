#include <string>

#include <gtest/gtest.h>

#include "VornWireFixture.h"
#include "vornkit/ai/VornAIConfig.h"
#include "vornkit/ai/VornAILocalizedList.h"
#include "vornkit/ai/VornAILocalizedText.h"
#include "vornkit/ai/VornAIModelCatalogDocument.h"
#include "vornkit/ai/VornAIModelSpec.h"
#include "vornkit/ai/VornAIModelSyncMeta.h"
#include "vornkit/ai/VornAIProviderSpec.h"
#include "vornkit/json/VornJson.h"

namespace {

template <class Record>
std::string reencoded(std::string_view text)
{
    return VornJson::dumpCompact(VornJson::Json(VornJson::parse(text).get<Record>()));
}

// The catalog, its cache's sync record and the saved configuration read and written back: byte for byte in the
// form the program writes, and nulls or absent optional keys left out.
TEST(VornAICatalogWireTest, RecordsComeBackAsTheBytesTheProgramWrites)
{
    VornWireFixture::expectEach("ai/wire-records.txt", {
        {"VornAIModelCatalogDocument", reencoded<VornAIModelCatalogDocument>},
        {"VornAIModelSpec", reencoded<VornAIModelSpec>},
        {"VornAIProviderSpec", reencoded<VornAIProviderSpec>},
        {"VornAIModelSyncMeta", reencoded<VornAIModelSyncMeta>},
        {"VornAIConfig", reencoded<VornAIConfig>},
        {"VornAILocalizedText", reencoded<VornAILocalizedText>},
        {"VornAILocalizedList", reencoded<VornAILocalizedList>},
    });
}

} // namespace
