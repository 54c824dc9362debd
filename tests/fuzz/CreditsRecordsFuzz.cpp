// Credits gateway replies: any input either decodes as each wire record or gives VornJson::Error, and a decoded
// record encodes to JSON that decodes to an equal value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vornkit/credits/VornCreditAccountProfile.h"
#include "vornkit/credits/VornDeviceSignInStart.h"
#include "vornkit/credits/VornGatewayAIModelsResponse.h"
#include "vornkit/json/VornJson.h"

namespace {

template <typename T>
void roundTrip(const VornJson::Json& json)
{
    try {
        const T value = json.get<T>();
        const T again = VornJson::parse(VornJson::dumpCompact(nlohmann::json(value))).get<T>();
        if (!(again == value)) {
            std::abort();
        }
    } catch (const VornJson::Error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    VornJson::Json json;
    try {
        json = VornJson::parse(text);
    } catch (const VornJson::Error&) {
        return 0;
    }
    roundTrip<VornCreditAccountProfile>(json);
    roundTrip<VornAppBudgetStatus>(json);
    roundTrip<VornBudgetWarning>(json);
    roundTrip<VornDeviceSignInStart>(json);
    roundTrip<VornGatewayAIModelsResponse>(json);
    try {
        const auto profile = json.get<VornCreditAccountProfile>();
        (void)profile.creditsAvailable();
        (void)profile.updatingBalance(profile.creditsHeld(), 1.0);
    } catch (const VornJson::Error&) {
    }
    return 0;
}
