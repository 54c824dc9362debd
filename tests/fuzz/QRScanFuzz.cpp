// The scan of an outside image, as the application runs it: the bytes go to the QR reader program as a clipboard
// image. Whatever they hold, the caller gets payloads (non-empty UTF-8), a QRCodeError or a QRCodeReaderError, and
// lives on: an abort or a hang of a decoder stays in the child.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kelo/core/services/QRCodeError.h"
#include "kelo/core/services/QRCodeReaderError.h"
#include "kelo/core/services/QRCodeReaderProcess.h"
#include "vornkit/utilities/VornUtf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Well inside the fuzzer's own time limit per input.
    static const QRCodeReaderProcess reader(VORNKELO_QR_READER_PATH, std::chrono::seconds(5));
    try {
        const std::vector<std::string> payloads = reader.scanClipboardImages({std::vector<std::uint8_t>(data, data + size)});
        for (const std::string& payload : payloads) {
            if (payload.empty() || !VornUtf8::isValid(payload)) {
                std::abort();
            }
        }
        if (payloads.empty()) {
            std::abort();
        }
    } catch (const QRCodeError&) {
    } catch (const QRCodeReaderError& error) {
        if (error.errorCase() == QRCodeReaderError::Case::readerUnavailable) {
            std::abort();
        }
    }
    return 0;
}
