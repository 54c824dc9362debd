#pragma once

#include <string>

#include "vornkit/core/VornError.h"

// Why a vault document, item or part could not be decoded from JSON. `path` names the value
// ("items[2].envEntries[0].comment"); the payload never holds a value read from the document.
// The envelope reports any of these as a corrupted payload.
class VaultDecodingError final : public VornError {
public:
    enum class Case {
        notJSON,        // the bytes are not a JSON text
        keyNotFound,    // a required key is absent
        valueNotFound,  // a required key holds null
        typeMismatch,   // a value of the wrong JSON type (a string where a number belongs, 1 for a Boolean)
        dataCorrupted,  // the right type but not a valid value: unknown kind, bad UUID, date or Base64
    };

    VaultDecodingError(Case errorCase, std::string path, std::string problem);

    [[nodiscard]] Case errorCase() const noexcept { return m_case; }
    [[nodiscard]] const std::string& path() const noexcept { return m_path; }
    [[nodiscard]] const std::string& problem() const noexcept { return m_problem; }
    [[nodiscard]] std::string description() const override;

private:
    Case m_case;
    std::string m_path;
    std::string m_problem;
};

[[nodiscard]] const char* rawValue(VaultDecodingError::Case errorCase) noexcept;
