#pragma once

#include <string>

#include "vornkit/core/VornError.h"

// Failure to read a hot-key descriptor.
class VornHotkeyError : public VornError {
public:
    enum class Case { invalidDescriptor };

    // `key` names the JSON key that was missing or wrong; `problem` says how.
    VornHotkeyError(Case errorCase, std::string key, std::string problem);

    [[nodiscard]] Case errorCase() const noexcept { return m_case; }
    [[nodiscard]] const std::string& key() const noexcept { return m_key; }
    [[nodiscard]] std::string description() const override;

private:
    Case m_case;
    std::string m_key;
    std::string m_problem;
};
