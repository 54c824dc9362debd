#include "kelo/core/services/VaultBiometricUnlock.h"

#include <optional>
#include <span>
#include <system_error>
#include <utility>

#include "kelo/core/services/VaultStoreError.h"
#include "vornkit/keychain/VornKeychainError.h"
#include "vornkit/security/VornHash.h"

namespace {

[[nodiscard]] std::string detailOr(const std::string& detail, std::string_view fallback)
{
    return detail.empty() ? std::string(fallback) : detail;
}

} // namespace

VaultBiometricUnlock::VaultBiometricUnlock(VornKeychain& keychain, VornPresenceCheck& presence) noexcept
    : m_keychain(keychain), m_presence(presence)
{
}

std::string VaultBiometricUnlock::biometricAccountKey(const Path& vault)
{
    std::error_code error;
    Path absolute = std::filesystem::absolute(vault, error);
    if (error) {
        absolute = vault;
    }
    const std::string path = absolute.lexically_normal().string();
    const auto digest = VornHash::sha256(path);
    return std::string(accountPrefix) + VornHash::hex(std::span(digest).first(accountDigestBytes));
}

bool VaultBiometricUnlock::isTouchIDAvailable() const
{
    return m_presence.availability().available;
}

bool VaultBiometricUnlock::hasBiometricCredentialNonBlocking(const Path& vault) const noexcept
{
    try {
        return m_keychain.contains(keychainService, biometricAccountKey(vault));
    } catch (...) {
        // A probe answers false rather than failing (an account that cannot be built names no item).
        return false;
    }
}

void VaultBiometricUnlock::storeBiometricMasterPassword(std::string_view masterPassword, const Path& vault) const
{
    m_keychain.save(masterPassword, keychainService, biometricAccountKey(vault));
}

void VaultBiometricUnlock::removeBiometricMasterPassword(const Path& vault) const noexcept
{
    try {
        m_keychain.remove(keychainService, biometricAccountKey(vault));
    } catch (...) {
        // Removing never reports anything; without an account there is no item to remove.
    }
}

VornSecureBuffer VaultBiometricUnlock::authenticateAndRetrieveBiometricPassword(const Path& vault,
                                                                               const std::string& reason) const
{
    const std::string account = biometricAccountKey(vault);
    // No item: fail before the user is asked for anything.
    if (!m_keychain.contains(keychainService, account)) {
        throw VaultStoreError::biometricNotEnrolledForVault();
    }

    const VornPresenceCheck::Availability availability = m_presence.availability();
    if (!availability.available) {
        throw VaultStoreError::biometricUnavailable(detailOr(availability.reason, unavailableFallbackDetail));
    }

    const VornPresenceCheck::Result result = m_presence.verify(reason);
    switch (result.outcome) {
    case VornPresenceCheck::Outcome::verified:
        break;
    case VornPresenceCheck::Outcome::declined:
        throw VaultStoreError::biometricFailed(detailOr(result.detail, declinedDetail));
    case VornPresenceCheck::Outcome::failed:
        throw VaultStoreError::biometricFailed(detailOr(result.detail, failedFallbackDetail));
    case VornPresenceCheck::Outcome::unavailable:
        throw VaultStoreError::biometricUnavailable(detailOr(result.detail, unavailableFallbackDetail));
    }

    // The secret is read only here, after the check said verified.
    std::optional<VornSecureBuffer> stored;
    try {
        stored = m_keychain.load(keychainService, account);
    } catch (const VornKeychainError& error) {
        throw VaultStoreError::keychainReadFailed(error.detail());
    }
    if (!stored.has_value() || stored->empty()) {
        throw VaultStoreError::biometricNotEnrolledForVault();
    }
    return std::move(*stored);
}
