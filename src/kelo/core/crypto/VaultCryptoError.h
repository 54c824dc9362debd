#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vornkit/core/VornError.h"
#include "vornkit/language/VornLanguage.h"

// The one error of the vault envelope, key derivation and the recovery-key codec. Payloads are a format
// version, a round count or a library status: never a password, key or plaintext.
class VaultCryptoError final : public VornError {
public:
    enum class Case {
        unsupportedFormatVersion,
        invalidKDFRounds,
        keyDerivationFailed,
        randomGenerationFailed,
        emptyMasterPassword,
        invalidMagicHeader,
        corruptedPayload,
        authenticationFailed,
        invalidRecoveryKey,
        sessionKeyZeroized,
    };

    [[nodiscard]] static VaultCryptoError unsupportedFormatVersion(std::uint8_t version)
    {
        return {Case::unsupportedFormatVersion, version};
    }
    [[nodiscard]] static VaultCryptoError invalidKDFRounds(std::uint32_t rounds) { return {Case::invalidKDFRounds, rounds}; }
    [[nodiscard]] static VaultCryptoError keyDerivationFailed(std::int32_t status) { return {Case::keyDerivationFailed, status}; }
    [[nodiscard]] static VaultCryptoError randomGenerationFailed(std::int32_t status)
    {
        return {Case::randomGenerationFailed, status};
    }
    [[nodiscard]] static VaultCryptoError emptyMasterPassword() { return {Case::emptyMasterPassword, 0}; }
    [[nodiscard]] static VaultCryptoError invalidMagicHeader() { return {Case::invalidMagicHeader, 0}; }
    // `detail` says why, for the log (a JSON path and a reason, never content); the user's text stays general.
    [[nodiscard]] static VaultCryptoError corruptedPayload(std::string detail = {})
    {
        return {Case::corruptedPayload, 0, std::move(detail)};
    }
    [[nodiscard]] static VaultCryptoError authenticationFailed() { return {Case::authenticationFailed, 0}; }
    [[nodiscard]] static VaultCryptoError invalidRecoveryKey() { return {Case::invalidRecoveryKey, 0}; }
    [[nodiscard]] static VaultCryptoError sessionKeyZeroized() { return {Case::sessionKeyZeroized, 0}; }

    [[nodiscard]] Case errorCase() const noexcept { return m_case; }
    // The version byte, round count or status; 0 for the cases without a payload.
    [[nodiscard]] std::int64_t value() const noexcept { return m_value; }
    // Why, for the log; empty when there is nothing to add to the case.
    [[nodiscard]] const std::string& detail() const noexcept { return m_detail; }
    // Resolved in the current interface language.
    [[nodiscard]] std::string description() const override;
    [[nodiscard]] std::string description(VornLanguage language) const;

    bool operator==(const VaultCryptoError& other) const noexcept
    {
        return m_case == other.m_case && m_value == other.m_value;
    }

private:
    VaultCryptoError(Case errorCase, std::int64_t value, std::string detail = {});

    Case m_case;
    std::int64_t m_value;
    std::string m_detail;
};

// The case's name as written in code ("authenticationFailed").
[[nodiscard]] std::string_view rawValue(VaultCryptoError::Case errorCase) noexcept;
// The case with that name; nothing for an unknown name.
[[nodiscard]] std::optional<VaultCryptoError::Case> vaultCryptoErrorCaseFromRaw(std::string_view name) noexcept;
