#pragma once

#include <cstdint>
#include <string>

#include "vornkit/core/VornError.h"

// Errors around external programs. The runner itself raises only `cancelled`; `binaryNotFound` and
// `nonZeroExit` are for callers that locate a program or treat a non-zero exit as a failure.
class VornProcessError : public VornError {
public:
    enum class Case { binaryNotFound, nonZeroExit, cancelled };

    [[nodiscard]] static VornProcessError binaryNotFound(std::string name);
    [[nodiscard]] static VornProcessError nonZeroExit(std::int32_t code, std::string message);
    [[nodiscard]] static VornProcessError cancelled();

    [[nodiscard]] Case errorCase() const noexcept { return m_case; }
    [[nodiscard]] const std::string& name() const noexcept { return m_name; }
    [[nodiscard]] std::int32_t code() const noexcept { return m_code; }
    [[nodiscard]] const std::string& message() const noexcept { return m_message; }

    // English or Turkish in the current interface language; `nonZeroExit` is the program's own trimmed
    // message when it has one, else "Process exited with code N.", in every language.
    [[nodiscard]] std::string description() const override;

private:
    VornProcessError(Case errorCase, std::string name, std::int32_t code, std::string message);

    Case m_case;
    std::string m_name;
    std::int32_t m_code = 0;
    std::string m_message;
};
