// What a user types into a budget-limit field: reading never fails, an accepted cap is a positive finite number,
// and the text a cap is shown with reads back as an accepted cap.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vornkit/credits/ui/VornCreditsUIFormatter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const VornLimitInput input = VornCreditsUIFormatter::parseLimitInput(text);
    if (!input.valid && input.value) {
        std::abort();
    }
    if (input.value) {
        const double cap = *input.value;
        if (!std::isfinite(cap) || cap <= 0) {
            std::abort();
        }
        const std::string shown = VornCreditsUIFormatter::editableNumberText(cap);
        if (!VornCreditsUIFormatter::parseLimitInput(shown).valid) {
            std::abort();
        }
        (void)VornCreditsUIFormatter::formatCredits(cap, VornLanguage::tr);
    }
    return 0;
}
