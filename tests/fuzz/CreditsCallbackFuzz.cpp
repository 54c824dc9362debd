// The browser's return to the loopback sign-in server: any request bytes give a target or nothing, a target settled
// from the first bytes is the one the whole request gives, and any target is either accepted with a non-empty code
// or answered with a complete HTTP response.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vornkit/credits/VornLoopbackHTTP.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes =
        std::string_view(reinterpret_cast<const char*>(data), size).substr(0, VornLoopbackHTTP::maximumRequestBytes);
    const auto target = VornLoopbackHTTP::requestTarget(bytes);
    if (VornLoopbackHTTP::readTarget(bytes, true).target != target) {
        std::abort();
    }
    // The bytes as they might arrive in two reads.
    const std::size_t cut = size == 0 ? 0 : data[0] % (bytes.size() + 1);
    const auto early = VornLoopbackHTTP::readTarget(bytes.substr(0, cut), false);
    if (early.settled && target && early.target != target) {
        std::abort();
    }
    if (!target) {
        return 0;
    }
    const auto decision = VornLoopbackHTTP::decide(*target, "fuzz-state", VornLanguage::en);
    using Action = VornLoopbackHTTP::Decision::Action;
    if (decision.action == Action::accept) {
        if (decision.code.empty() || !decision.response.empty()) {
            std::abort();
        }
        return 0;
    }
    if (decision.response.rfind("HTTP/1.1 ", 0) != 0 || (decision.action == Action::answerAndFail) != decision.error.has_value()) {
        std::abort();
    }
    const auto headEnd = decision.response.find("\r\n\r\n");
    const auto lengthAt = decision.response.find("Content-Length: ");
    if (headEnd == std::string::npos) {
        std::abort();
    }
    if (lengthAt != std::string::npos) {
        const auto lengthEnd = decision.response.find("\r\n", lengthAt);
        const std::string digits = decision.response.substr(lengthAt + 16, lengthEnd - lengthAt - 16);
        if (std::to_string(decision.response.size() - headEnd - 4) != digits) {
            std::abort();
        }
    }
    return 0;
}
