// Recovery keyslot files, bare or as a kept copy: reading never fails, a kept copy written back reads the same
// (the older layout to the byte), and opening with a fixed recovery key gives the password or VaultCryptoError, nothing else.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "kelo/core/crypto/RecoveryKeyCodec.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/crypto/VaultHeader.h"
#include "kelo/core/services/VaultRecoveryKeyslot.h"

namespace {
constexpr std::string_view recoveryKey = "VORN-0410-6105-0R3G-G28A-1C60-T3GF-208H-5WKE";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const VaultRecoveryKeyslot::KeptKeyslot kept = VaultRecoveryKeyslot::decodeKeptKeyslot(bytes);
    if (kept.vaultSalt.has_value()) {
        // Written back and read again, a kept copy is the same; the older layout also to the byte.
        const std::vector<std::uint8_t> again = VaultRecoveryKeyslot::encodeKeptKeyslot(kept);
        const VaultRecoveryKeyslot::KeptKeyslot reread = VaultRecoveryKeyslot::decodeKeptKeyslot(again);
        if (reread.vaultSalt != kept.vaultSalt || reread.keyslot != kept.keyslot || reread.bridges != kept.bridges ||
            reread.pendingRecoveryKey != kept.pendingRecoveryKey) {
            std::abort();
        }
        const bool olderLayout = kept.bridges.empty() && !kept.pendingRecoveryKey.has_value() && size >= 4 &&
                                 std::equal(data, data + 4, VaultRecoveryKeyslot::keptMagic.begin(),
                                            [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
        if (olderLayout && !std::equal(again.begin(), again.end(), bytes.begin(), bytes.end())) {
            std::abort();
        }
    } else if (!std::equal(kept.keyslot.begin(), kept.keyslot.end(), bytes.begin(), bytes.end())) {
        std::abort();
    }
    try {
        // A high round count only makes the run slow; the header is checked either way.
        if (VaultCryptoEngine::inspectHeader(kept.keyslot).kdfRounds != VaultHeader::minimumKDFRounds) {
            return 0;
        }
        const VornSecureBuffer password = RecoveryKeyCodec::unwrapMasterPassword(kept.keyslot, recoveryKey);
        if (password.empty()) {
            std::abort();
        }
    } catch (const VaultCryptoError&) {
    }
    return 0;
}
