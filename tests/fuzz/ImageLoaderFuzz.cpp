// Encoded images as the QR reader program decodes them: any input gives no image or a well-formed one within the
// pixel limit. A crash here is a decoder's, which the reader program keeps away from the application.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "vornkit/desktop/images/VornImageLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VornImageLoader::Limits limits;
    limits.maxEncodedBytes = 1024 * 1024;
    limits.maxPixels = 4'000'000;
    const auto image = VornImageLoader::decode(std::span(data, size), limits);
    if (image && (!image->isWellFormed() || image->width == 0 || image->height == 0 ||
                  static_cast<std::uint64_t>(image->width) * image->height > limits.maxPixels)) {
        std::abort();
    }
    return 0;
}
