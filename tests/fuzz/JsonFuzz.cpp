// Strict JSON reading: any input either parses or gives VornJson::Error, never another exception.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vornkit/json/VornJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto value = VornJson::parse(text);
        (void)VornJson::dumpCompact(value);
    } catch (const VornJson::Error&) {
    }
    return 0;
}
