// The messages between the application and its QR reader program, each side's input from the other: any bytes
// give nothing or a message that encodes back to exactly the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "kelo/core/services/QRCodeReaderProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    if (const auto images = QRCodeReaderProtocol::decodeRequest(bytes)) {
        const std::vector<std::uint8_t> again = QRCodeReaderProtocol::encodeRequest(*images);
        if (!std::equal(again.begin(), again.end(), bytes.begin(), bytes.end())) {
            std::abort();
        }
    }
    if (const auto payloads = QRCodeReaderProtocol::decodeReply(bytes)) {
        const std::vector<std::uint8_t> again = QRCodeReaderProtocol::encodeReply(*payloads);
        if (payloads->empty() || !std::equal(again.begin(), again.end(), bytes.begin(), bytes.end())) {
            std::abort();
        }
    }
    return 0;
}
