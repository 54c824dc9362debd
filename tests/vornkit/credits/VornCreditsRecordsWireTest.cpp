#include <string>

#include <gtest/gtest.h>

#include "VornWireFixture.h"
#include "vornkit/credits/VornAppBudgetStatus.h"
#include "vornkit/credits/VornBudgetWarning.h"
#include "vornkit/credits/VornCreditAccountProfile.h"
#include "vornkit/credits/VornDeviceSignInStart.h"
#include "vornkit/credits/VornGatewayAIModelsResponse.h"
#include "vornkit/credits/VornGatewayAIProvider.h"
#include "vornkit/json/VornJson.h"

namespace {

template <class Record>
std::string reencoded(std::string_view text)
{
    return VornJson::dumpCompact(VornJson::Json(VornJson::parse(text).get<Record>()));
}

// The gateway's records read and written back: byte for byte in the form the program writes; a sparse reply
// comes back with its defaults written out and its nulls left out.
TEST(VornCreditsRecordsWireTest, RecordsComeBackAsTheBytesTheProgramWrites)
{
    VornWireFixture::expectEach("credits/wire-records.txt", {
        {"VornDeviceSignInStart", reencoded<VornDeviceSignInStart>},
        {"VornGatewayAIProvider", reencoded<VornGatewayAIProvider>},
        {"VornGatewayAIModelsResponse", reencoded<VornGatewayAIModelsResponse>},
        {"VornAppBudgetStatus", reencoded<VornAppBudgetStatus>},
        {"VornBudgetWarning", reencoded<VornBudgetWarning>},
        {"VornCreditAccountProfile", reencoded<VornCreditAccountProfile>},
    });
}

} // namespace
