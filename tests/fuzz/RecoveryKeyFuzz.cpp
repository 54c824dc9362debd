// Recovery key text: validating and normalising never fail, agree with each other, and the canonical form is a
// fixed point.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "kelo/core/crypto/RecoveryKeyCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool valid = RecoveryKeyCodec::validate(text);
    const std::optional<std::string> canonical = RecoveryKeyCodec::normalize(text);
    if (valid != canonical.has_value()) {
        std::abort();
    }
    if (canonical.has_value()) {
        if (canonical->size() != RecoveryKeyCodec::canonicalLength || !RecoveryKeyCodec::validate(*canonical) ||
            RecoveryKeyCodec::normalize(*canonical) != canonical) {
            std::abort();
        }
    }
    static_cast<void>(RecoveryKeyCodec::backupChecksum({data, size}));
    return 0;
}
