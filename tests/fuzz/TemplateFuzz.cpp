// Pack templates: the input is "source\0target\0text"; compiling and matching never throw and end quickly.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vornkit/localization/CompiledTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string_view parts[3];
    for (std::string_view& part : parts) {
        const std::size_t zero = rest.find('\0');
        part = rest.substr(0, zero);
        rest = zero == std::string_view::npos ? std::string_view() : rest.substr(zero + 1);
    }
    if (const auto compiled = CompiledTemplate::compile(parts[0], parts[1])) {
        (void)compiled->apply(parts[2]);
    }
    return 0;
}
