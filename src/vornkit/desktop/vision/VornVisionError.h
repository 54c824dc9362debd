#pragma once

#include <string>

#include "vornkit/core/VornError.h"

// Failure of an image operation. Errors carry the domain "VornVisionServices" and a code; a feature print that
// could not be computed is code 1.
class VornVisionError : public VornError {
public:
    enum class Case {
        featurePrintUnavailable = 1,
        invalidImage = 2,
        recognitionUnavailable = 3,
        recognitionFailed = 4,
    };
    static constexpr const char* domain = "VornVisionServices";

    // `detail` names what failed (a language code, the engine's step); never image content.
    explicit VornVisionError(Case errorCase, std::string detail = {});

    [[nodiscard]] Case errorCase() const noexcept { return m_case; }
    [[nodiscard]] int code() const noexcept { return static_cast<int>(m_case); }
    [[nodiscard]] const std::string& detail() const noexcept { return m_detail; }
    [[nodiscard]] std::string description() const override;

private:
    Case m_case;
    std::string m_detail;
};
