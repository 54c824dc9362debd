// LZFSE streams: any input either decodes within the output limit or gives VornLZFSEError, quickly.
#include <cstddef>
#include <cstdint>
#include <span>

#include "vornkit/compression/VornLZFSE.h"
#include "vornkit/compression/VornLZFSEError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        (void)VornLZFSE::decompress(std::span<const std::uint8_t>(data, size), 4U * 1024U * 1024U);
    } catch (const VornLZFSEError&) {
    }
    return 0;
}
