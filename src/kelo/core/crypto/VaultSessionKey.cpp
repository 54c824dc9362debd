/*
 * The destructor, zeroize and isZeroized meet at one buffer guarded by the mutex; an empty buffer
 * is the mark that the key is gone.
 */
#include "kelo/core/crypto/VaultSessionKey.h"

#include <utility>

VaultSessionKey::VaultSessionKey(VornSecureBuffer keyBytes, const Salt& salt, std::uint32_t kdfRounds)
    : m_keyBytes(std::move(keyBytes)), m_salt(salt), m_kdfRounds(kdfRounds)
{
}

VaultSessionKey::~VaultSessionKey()
{
    zeroize();
}

void VaultSessionKey::zeroize() noexcept
{
    std::lock_guard lock(m_mutex);
    m_keyBytes.wipe();
}

bool VaultSessionKey::isZeroized() const
{
    std::lock_guard lock(m_mutex);
    return m_keyBytes.empty();
}
