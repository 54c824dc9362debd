// The feedback service's reply: a 2xx status always gives a receipt, any other status a rejection with a
// non-empty text, and nothing but the feedback error ever leaves the reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vornkit/feedback/VornFeedbackService.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    // The first two bytes pick a status from 100 to 599, weighted towards the success range.
    const int pick = (data[0] << 8) | data[1];
    const int status = (pick & 1) != 0 ? 200 + (pick >> 1) % 100 : 100 + (pick >> 1) % 500;
    const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);
    try {
        const VornFeedbackReceipt receipt = VornFeedbackService::interpretReply(status, body, 3, VornLanguage::en);
        if (status < 200 || status > 299) {
            std::abort(); // a rejection reported as success
        }
        (void)receipt;
    } catch (const VornFeedbackError& error) {
        if ((status >= 200 && status <= 299) || error.kind() != VornFeedbackError::Kind::serverRejected ||
            error.detail().empty()) {
            std::abort();
        }
        (void)error.localizedDescription(VornLanguage::tr);
    }
    return 0;
}
