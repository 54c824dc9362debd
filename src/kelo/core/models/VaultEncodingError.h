#pragma once

#include <string>

#include "vornkit/core/VornError.h"
#include "vornkit/language/VornLanguage.h"

// A document that cannot be written as the vault's text: a text that is not valid UTF-8 (`path` names the value,
// "items[2].password"; neither the text nor the message ever holds a byte of it), or a document whose decoding
// would keep more than the reader allows for its text, so the file written would not open again.
class VaultEncodingError final : public VornError {
public:
    enum class Case {
        notUTF8,
        beyondReadingBudget,
    };

    explicit VaultEncodingError(std::string path);
    [[nodiscard]] static VaultEncodingError beyondReadingBudget();

    [[nodiscard]] Case errorCase() const noexcept { return m_case; }
    [[nodiscard]] const std::string& path() const noexcept { return m_path; }
    [[nodiscard]] std::string description() const override;
    [[nodiscard]] std::string description(VornLanguage language) const;

private:
    VaultEncodingError(Case errorCase, std::string path, const char* what);

    Case m_case;
    std::string m_path;
};
