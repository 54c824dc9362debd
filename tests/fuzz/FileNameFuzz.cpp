// Names from outside made plain file names: whatever the bytes, the result is one name of at most 255 bytes of
// valid UTF-8 without a slash, a control or a leading dot or "~", and a second pass leaves it as it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vornkit/utilities/VornFileName.h"
#include "vornkit/utilities/VornUtf8.h"

namespace {

void check(std::string_view name, VornFileName::LeadingDots dots)
{
    const std::string plain = VornFileName::plain(name, "fallback", dots);
    const bool bad = plain.empty() || plain.size() > VornFileName::maxBytes || !VornUtf8::isValid(plain) ||
                     plain.find('/') != std::string::npos || plain == "." || plain == ".." ||
                     plain.front() == '~' || (dots == VornFileName::LeadingDots::dropped && plain.front() == '.') ||
                     VornFileName::plain(plain, "fallback", dots) != plain;
    bool control = false;
    for (const char byte : plain) {
        control = control || static_cast<std::uint8_t>(byte) < 0x20 || byte == 0x7F;
    }
    if (bad || control) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    check(name, VornFileName::LeadingDots::dropped);
    check(name, VornFileName::LeadingDots::kept);
    (void)VornFileName::cutToBytes(name, size / 2);
    return 0;
}
