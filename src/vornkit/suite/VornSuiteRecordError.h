#pragma once

#include <string>

#include "vornkit/core/VornError.h"

// A suite record (command envelope, live tile, status snapshot) that cannot be read or written: the key that
// was wrong and what was wrong with it. Never quotes the values themselves.
class VornSuiteRecordError : public VornError {
public:
    enum class Case { malformed, unencodable };

    VornSuiteRecordError(Case errorCase, std::string key, std::string problem);

    [[nodiscard]] Case errorCase() const noexcept { return m_case; }
    [[nodiscard]] const std::string& key() const noexcept { return m_key; }
    [[nodiscard]] const std::string& problem() const noexcept { return m_problem; }
    [[nodiscard]] std::string description() const override;

private:
    Case m_case;
    std::string m_key;
    std::string m_problem;
};
