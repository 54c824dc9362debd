#pragma once

#include <string>
#include <string_view>

#include "vornkit/core/VornError.h"

// The error of the imports from other password managers (KeePassXC XML, 1Password). It has no equality.
// `location()` names where a document failed (line and column, or a key path); it is part of `what()`.
class ExternalVaultImportError final : public VornError {
public:
    enum class Case { failedToExtract1PUX, invalidKeePassXML, invalidOnePasswordJSON, passwordProtected1PUX };

    // `message` is what the extraction reported (unzip's own complaint, possibly empty).
    [[nodiscard]] static ExternalVaultImportError failedToExtract1PUX(std::string message);
    [[nodiscard]] static ExternalVaultImportError invalidKeePassXML(std::string location = {});
    [[nodiscard]] static ExternalVaultImportError invalidOnePasswordJSON(std::string location = {});
    // The archive's export.data is encrypted: only 1Password can open it, so the user exports again without a
    // password.
    [[nodiscard]] static ExternalVaultImportError passwordProtected1PUX();

    [[nodiscard]] Case errorCase() const noexcept { return m_case; }
    // The message of `failedToExtract1PUX`; empty for the other cases.
    [[nodiscard]] const std::string& message() const noexcept { return m_message; }
    [[nodiscard]] const std::string& location() const noexcept { return m_location; }
    [[nodiscard]] std::string description() const override;

private:
    ExternalVaultImportError(Case errorCase, std::string message, std::string location);

    Case m_case;
    std::string m_message;
    std::string m_location;
};

[[nodiscard]] std::string_view rawValue(ExternalVaultImportError::Case errorCase) noexcept;
