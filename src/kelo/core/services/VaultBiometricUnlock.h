#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "vornkit/keychain/VornKeychain.h"
#include "vornkit/presence/VornPresenceCheck.h"
#include "vornkit/core/VornSecureBuffer.h"

// The fingerprint unlock item of a vault: one keyring secret per vault file holding its master password, handed
// out only after a presence check has verified the user. The account is a hash of the vault's path, so the item
// names no file and holds no secret outside its data. Holds no state of its own; enrolment is always answered by
// the keyring, never cached.
class VaultBiometricUnlock {
public:
    using Path = std::filesystem::path;

    static constexpr std::string_view keychainService = "com.zarquelon.vornkelo.biometric";
    static constexpr std::string_view accountPrefix = "vault-";
    // Bytes of the path's SHA-256 written into the account, as two lower-case hex digits each.
    static constexpr std::size_t accountDigestBytes = 12;
    static constexpr std::size_t accountLength = accountPrefix.size() + 2 * accountDigestBytes;

    // Details carried by the errors when the platform gives none.
    static constexpr std::string_view unavailableFallbackDetail = "Biometrics unavailable";
    static constexpr std::string_view declinedDetail = "Authentication declined";
    static constexpr std::string_view failedFallbackDetail = "Authentication failed";

    VaultBiometricUnlock(VornKeychain& keychain, VornPresenceCheck& presence) noexcept;

    // "vault-" and the first 12 bytes of SHA-256 over the vault's path, made absolute with "." and ".."
    // components removed lexically (symbolic links are not followed), as 24 lower-case hex digits.
    [[nodiscard]] static std::string biometricAccountKey(const Path& vault);

    // Whether a fingerprint check could run now; asked without any interaction, the platform's reason dropped.
    [[nodiscard]] bool isTouchIDAvailable() const;

    // Whether the item exists, asked without a prompt and without unlocking the keyring; false on any failure.
    [[nodiscard]] bool hasBiometricCredentialNonBlocking(const Path& vault) const noexcept;
    [[nodiscard]] bool hasBiometricCredential(const Path& vault) const noexcept
    {
        return hasBiometricCredentialNonBlocking(vault);
    }

    // Replaces the item with this password; throws VornKeychainError when the keyring refuses (the previous item
    // is already gone then).
    void storeBiometricMasterPassword(std::string_view masterPassword, const Path& vault) const;
    // Never fails, also when there is no item.
    void removeBiometricMasterPassword(const Path& vault) const noexcept;

    // Probe (biometricNotEnrolledForVault without any prompt when there is no item), availability
    // (biometricUnavailable), the fingerprint check with `reason` shown to the user (biometricFailed when refused
    // or failed; biometricUnavailable when it could not run), and only then the read (biometricNotEnrolledForVault
    // when the item is gone or empty, keychainReadFailed when the keyring cannot answer). Blocks the calling thread while the user answers.
    [[nodiscard]] VornSecureBuffer authenticateAndRetrieveBiometricPassword(const Path& vault,
                                                                          const std::string& reason) const;

private:
    VornKeychain& m_keychain;
    VornPresenceCheck& m_presence;
};
