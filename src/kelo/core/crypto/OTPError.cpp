/*
 * Gives each OTP error its wording in two forms. The constructor fixes the log line in the base
 * class, while description() builds the user's text anew on each call, so it follows a later
 * change of language. Both go through otpErrorText and the same row of the table.
 */
#include "kelo/core/crypto/OTPError.h"

#include <array>
#include <optional>

#include "vornkit/core/VornErrorTable.h"
#include "vornkit/language/VornLanguage.h"
#include "vornkit/utilities/VornPlainText.h"

namespace {

using OTPErrorCase = OTPError::Case;
using OTPErrorRow = VornErrorCaseRow<OTPErrorCase>;

// {value} is the rejected digit count or period. The log line is the English text.
constexpr std::array<OTPErrorRow, 5> otpErrorRows {{
    {OTPErrorCase::unsupportedDigits, "unsupportedDigits", "", "Unsupported OTP digit count: {value}.",
     "Desteklenmeyen OTP hane sayısı: {value}."},
    {OTPErrorCase::unsupportedPeriod, "unsupportedPeriod", "", "Unsupported TOTP period: {value}s.",
     "Desteklenmeyen TOTP periyodu: {value}sn."},
    {OTPErrorCase::invalidBase32, "invalidBase32", "", "Invalid Base32 OTP secret.", "Geçersiz Base32 OTP anahtarı."},
    {OTPErrorCase::invalidURI, "invalidURI", "", "Invalid otpauth:// URI.", "Geçersiz otpauth:// adresi."},
    {OTPErrorCase::unsupportedScheme, "unsupportedScheme", "", "Expected otpauth:// URI scheme.",
     "otpauth:// şeması bekleniyor."},
}};
// Checked at compile time, so a table that fails the test stops the build instead of a lookup at
// run time.
static_assert(vornErrorTableIsWhole(otpErrorRows));

// The log line (no language) or the user's text in `language`.
[[nodiscard]] std::string otpErrorText(OTPErrorCase errorCase, std::int64_t value, std::optional<VornLanguage> language)
{
    const OTPErrorRow& row = vornErrorRow<OTPErrorCase>(otpErrorRows, errorCase);
    const std::string number = VornPlainText::decimal(value);
    // The number is passed for every case, even where the row has no {value}. For
    // unsupportedDigits(9) the log text reads: Unsupported OTP digit count: 9.
    const std::array<VornTextField, 1> fields {{{"value", number}}};
    return language ? vornErrorText(row, *language, fields) : vornErrorLogLine(row, fields);
}

} // namespace

// The base class is initialised before the members, so its text must come from the parameters and
// not from m_case or m_value.
OTPError::OTPError(Case errorCase, std::int64_t value)
    : VornError(otpErrorText(errorCase, value, std::nullopt)), m_case(errorCase), m_value(value)
{
}

std::string OTPError::description() const
{
    return otpErrorText(m_case, m_value, VornLanguages::current());
}
