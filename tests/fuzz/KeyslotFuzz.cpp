// Recovery keyslot and pending key files: decoding never fails but by answering nothing, what decodes encodes
// back to the same bytes, and opening with a fixed recovery key gives the password or VaultCryptoError, nothing
// else.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kelo/core/crypto/RecoveryKeyCodec.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/crypto/VaultHeader.h"
#include "kelo/core/services/VaultPendingRecoveryKey.h"

namespace {
constexpr std::string_view recoveryKey = "VORN-0410-6105-0R3G-G28A-1C60-T3GF-208H-5WKE";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    if (const std::optional<std::vector<VaultPendingRecoveryKey::Entry>> entries = VaultPendingRecoveryKey::decode(bytes)) {
        if (entries->empty() || entries->size() > VaultPendingRecoveryKey::maximumEntries) {
            std::abort();
        }
        const std::vector<std::uint8_t> again = VaultPendingRecoveryKey::encode(*entries);
        if (!std::equal(again.begin(), again.end(), bytes.begin(), bytes.end())) {
            std::abort();
        }
    }
    try {
        // A high round count only makes the run slow; the header is checked either way.
        if (VaultCryptoEngine::inspectHeader(bytes).kdfRounds != VaultHeader::minimumKDFRounds) {
            return 0;
        }
        const VornSecureBuffer password = RecoveryKeyCodec::unwrapMasterPassword(bytes, recoveryKey);
        if (password.empty()) {
            std::abort();
        }
    } catch (const VaultCryptoError&) {
    }
    return 0;
}
