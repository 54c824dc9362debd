#pragma once

#include <string>

#include "vornkit/core/VornError.h"
#include "vornkit/language/VornLanguage.h"

// A record that cannot be written as the vault's JSON: a text that is not valid UTF-8. `path` names the value
// ("items[2].password"); neither the text nor the message ever holds a byte of it.
class VaultEncodingError final : public VornError {
public:
    explicit VaultEncodingError(std::string path);

    [[nodiscard]] const std::string& path() const noexcept { return m_path; }
    [[nodiscard]] std::string description() const override;
    [[nodiscard]] std::string description(VornLanguage language) const;

private:
    std::string m_path;
};
