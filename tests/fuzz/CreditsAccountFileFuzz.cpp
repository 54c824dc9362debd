// The account token file: any content either decodes as an object of strings or is refused, and what decodes
// encodes to text that decodes to the same members.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vornkit/credits/VornCreditsAccountFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto members = VornCreditsAccountFile::decode(text);
    if (!members) {
        return 0;
    }
    const auto again = VornCreditsAccountFile::decode(VornCreditsAccountFile::encode(*members).view());
    if (!again || again->size() != members->size()) {
        std::abort();
    }
    for (const auto& [name, value] : *members) {
        const auto it = again->find(name);
        if (it == again->end() || !(it->second == value.view())) {
            std::abort();
        }
    }
    return 0;
}
