// Streamed chat replies: the lines a body splits into, and the pieces read from them, do not depend on how
// the body was cut into chunks; an over-long line is the only error. Error replies and one-shot replies are
// read without any exception.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vornkit/ai/VornAIReplies.h"
#include "vornkit/ai/VornAIStreamDecoder.h"
#include "vornkit/net/http/VornHttpError.h"
#include "vornkit/net/http/VornHttpLineSplitter.h"

namespace {

constexpr std::size_t maximumLineBytes = 512;

struct Outcome {
    std::vector<std::string> pieces;
    bool lineTooLong = false;
    bool finished = false;
    VornAIReplies::BillingBalance balance;
};

Outcome run(VornAIProvider provider, std::string_view body, std::size_t stride)
{
    Outcome outcome;
    VornHttpLineSplitter splitter(maximumLineBytes);
    VornAIStreamDecoder decoder(provider);
    const auto onLine = [&](std::string_view line) {
        return decoder.treatLine(line, [&](std::string piece) {
            if (piece.empty()) {
                std::abort();
            }
            outcome.pieces.push_back(std::move(piece));
        });
    };
    try {
        bool goOn = true;
        for (std::size_t at = 0; goOn && at < body.size(); at += stride) {
            goOn = splitter.feed(body.substr(at, stride), onLine);
        }
        if (goOn) {
            splitter.finish(onLine);
        }
    } catch (const VornHttpError& error) {
        if (error.kind() != VornHttpError::Kind::lineTooLong) {
            std::abort();
        }
        outcome.lineTooLong = true;
    }
    outcome.finished = decoder.isFinished();
    outcome.balance = decoder.balance();
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const auto provider = static_cast<VornAIProvider>(data[0] % 3);
    const std::size_t stride = 1 + data[1] % 17;
    const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);

    const Outcome whole = run(provider, body, body.empty() ? 1 : body.size());
    const Outcome split = run(provider, body, stride);
    // An over-long line may be noticed at a different point, after fewer pieces; otherwise all must agree.
    if (whole.lineTooLong != split.lineTooLong) {
        std::abort();
    }
    if (!whole.lineTooLong && (whole.pieces != split.pieces || whole.finished != split.finished ||
                               !(whole.balance == split.balance))) {
        std::abort();
    }

    (void)VornAIReplies::parseHTTPError(402, body);
    (void)VornAIReplies::parseHTTPError(500, body);
    if (const auto object = VornAIReplies::parseObject(body)) {
        (void)VornAIReplies::extractNonStreamingContent(*object);
        VornHttpHeaders headers;
        headers.add("X-Zarquel-Available-Usd", std::string(body.substr(0, 16)));
        (void)VornAIReplies::extractBillingBalance(&headers, &*object);
    }
    return 0;
}
