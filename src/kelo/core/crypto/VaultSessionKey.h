#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/crypto/VaultHeader.h"
#include "vornkit/core/VornSecureBuffer.h"

// The derived AES-256 key of an unlocked vault with the salt and round count it came from, so saving never
// derives again. Shared (std::shared_ptr) between the open session and pending saves. The key bytes are never
// handed out, only lent under the lock; zeroising is final, and destruction zeroises.
class VaultSessionKey final {
public:
    using Salt = std::array<std::uint8_t, VaultHeader::saltSize>;
    using KeySpan = std::span<const std::uint8_t, VaultHeader::keySize>;

    // Validates nothing; the engine only makes keys of 32 bytes.
    VaultSessionKey(VornSecureBuffer keyBytes, const Salt& salt, std::uint32_t kdfRounds);
    ~VaultSessionKey();
    VaultSessionKey(const VaultSessionKey&) = delete;
    VaultSessionKey& operator=(const VaultSessionKey&) = delete;

    [[nodiscard]] const Salt& salt() const noexcept { return m_salt; }
    [[nodiscard]] std::uint32_t kdfRounds() const noexcept { return m_kdfRounds; }

    // Calls `body` with the key while holding the lock and returns its result; throws sessionKeyZeroized when
    // the key is gone. The lock is not recursive: `body` must not call back into this key.
    template <typename Body>
    decltype(auto) withSymmetricKey(Body&& body) const
    {
        std::lock_guard lock(m_mutex);
        if (m_keyBytes.size() != VaultHeader::keySize) {
            throw VaultCryptoError::sessionKeyZeroized();
        }
        return std::forward<Body>(body)(KeySpan(m_keyBytes.data(), VaultHeader::keySize));
    }

    // Overwrites the key with zeros and empties it; a second call does nothing. Waits for a seal taking the key
    // into its cipher; a seal that already took it finishes with its own copy, cleansed when it is done.
    void zeroize() noexcept;
    [[nodiscard]] bool isZeroized() const;

private:
    mutable std::mutex m_mutex;
    VornSecureBuffer m_keyBytes;
    const Salt m_salt;
    const std::uint32_t m_kdfRounds;
};
