#pragma once

#include <cstdint>
#include <string>

#include "vornkit/core/VornError.h"

// The one error of the OTP engine and of otpauth parsing. Payloads are digit counts and periods, never secrets.
class OTPError final : public VornError {
public:
    enum class Case { unsupportedDigits, unsupportedPeriod, invalidBase32, invalidURI, unsupportedScheme };

    [[nodiscard]] static OTPError unsupportedDigits(std::int64_t digits) { return {Case::unsupportedDigits, digits}; }
    [[nodiscard]] static OTPError unsupportedPeriod(std::int64_t period) { return {Case::unsupportedPeriod, period}; }
    [[nodiscard]] static OTPError invalidBase32() { return {Case::invalidBase32, 0}; }
    [[nodiscard]] static OTPError invalidURI() { return {Case::invalidURI, 0}; }
    [[nodiscard]] static OTPError unsupportedScheme() { return {Case::unsupportedScheme, 0}; }

    [[nodiscard]] Case errorCase() const noexcept { return m_case; }
    // The rejected digit count or period; 0 for the other cases.
    [[nodiscard]] std::int64_t value() const noexcept { return m_value; }
    [[nodiscard]] std::string description() const override;

    bool operator==(const OTPError& other) const noexcept { return m_case == other.m_case && m_value == other.m_value; }

private:
    OTPError(Case errorCase, std::int64_t value);

    Case m_case;
    std::int64_t m_value;
};
