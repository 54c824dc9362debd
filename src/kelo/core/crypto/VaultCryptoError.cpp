/*
 * Holds the text of each vault crypto error in one constant table, one row per case, and builds
 * both the log line and the user's message from it. The constructor fixes the log line once, when
 * the error is made, while the user's text is put together on each request from the stored case
 * and value. The same rows translate between a case and its name in both directions.
 */
#include "kelo/core/crypto/VaultCryptoError.h"

#include <algorithm>
#include <array>
#include <utility>

#include "vornkit/core/VornErrorTable.h"
#include "vornkit/utilities/VornPlainText.h"

namespace {

using CryptoErrorCase = VaultCryptoError::Case;
using CryptoErrorRow = VornErrorCaseRow<CryptoErrorCase>;

// {value} is the version byte, round count or status. The log line is the English text (and the detail, if any).
constexpr std::array<CryptoErrorRow, 10> vaultCryptoErrorRows {{
    {CryptoErrorCase::unsupportedFormatVersion, "unsupportedFormatVersion", "",
     "Unsupported vault format version ({value}).", "Desteklenmeyen kasa format sürümü ({value})."},
    {CryptoErrorCase::invalidKDFRounds, "invalidKDFRounds", "", "Invalid PBKDF2 round count: {value}.",
     "Geçersiz PBKDF2 tur sayısı: {value}."},
    {CryptoErrorCase::keyDerivationFailed, "keyDerivationFailed", "", "Key derivation failed (code {value}).",
     "Anahtar türetme başarısız oldu (kod {value})."},
    {CryptoErrorCase::randomGenerationFailed, "randomGenerationFailed", "", "CSPRNG failure (OSStatus {value}).",
     "CSPRNG hatası (OSStatus {value})."},
    {CryptoErrorCase::emptyMasterPassword, "emptyMasterPassword", "", "Master password cannot be empty.",
     "Ana parola boş olamaz."},
    {CryptoErrorCase::invalidMagicHeader, "invalidMagicHeader", "", "Not a valid VornKelo (.vornvault) file.",
     "Geçerli bir VornKelo (.vornvault) dosyası değil."},
    {CryptoErrorCase::corruptedPayload, "corruptedPayload", "", "Vault file is truncated or corrupted.",
     "Kasa dosyası bozuk veya eksik."},
    {CryptoErrorCase::authenticationFailed, "authenticationFailed", "",
     "Incorrect master password or vault integrity check failed.",
     "Ana parola yanlış veya kasa bütünlük doğrulaması başarısız."},
    {CryptoErrorCase::invalidRecoveryKey, "invalidRecoveryKey", "",
     "Invalid VornKelo recovery key or checksum mismatch.",
     "Geçersiz kurtarma anahtarı veya sağlama toplamı hatası."},
    {CryptoErrorCase::sessionKeyZeroized, "sessionKeyZeroized", "",
     "Vault session key has been cleared. Unlock the vault again.",
     "Kasa oturum anahtarı temizlendi. Kasayı yeniden açın."},
}};
// Checked while compiling, so a table that fails the check never builds. A new case needs its row
// above and a larger array size than 10.
static_assert(vornErrorTableIsWhole(vaultCryptoErrorRows));

[[nodiscard]] const CryptoErrorRow& vaultCryptoErrorRow(CryptoErrorCase errorCase)
{
    return vornErrorRow<CryptoErrorCase>(vaultCryptoErrorRows, errorCase);
}

} // namespace

// The base is built before the members, so its log line reads `detail` while it is still whole;
// only then is the string moved into m_detail. For example, invalidKDFRounds(5) logs "Invalid
// PBKDF2 round count: 5."
VaultCryptoError::VaultCryptoError(Case errorCase, std::int64_t value, std::string detail)
    : VornError(vornErrorLogLine(vaultCryptoErrorRow(errorCase), {{"value", VornPlainText::decimal(value)}}) +
                vornErrorNote(detail)),
      m_case(errorCase),
      m_value(value),
      m_detail(std::move(detail))
{
}

std::string VaultCryptoError::description() const
{
    return description(VornLanguages::current());
}

// Leaves m_detail out, so two corruptedPayload errors with different reasons read the same here
// and differ only in the log line.
std::string VaultCryptoError::description(VornLanguage language) const
{
    return vornErrorText(vaultCryptoErrorRow(m_case), language, {{"value", VornPlainText::decimal(m_value)}});
}

std::string_view rawValue(VaultCryptoError::Case errorCase) noexcept
{
    return vaultCryptoErrorRow(errorCase).name;
}

// The match is exact, including case: "corruptedPayload" is found, "CorruptedPayload" gives
// nothing.
std::optional<VaultCryptoError::Case> vaultCryptoErrorCaseFromRaw(std::string_view name) noexcept
{
    const auto found = std::find_if(vaultCryptoErrorRows.begin(), vaultCryptoErrorRows.end(),
                                    [name](const CryptoErrorRow& row) { return row.name == name; });
    if (found == vaultCryptoErrorRows.end()) {
        return std::nullopt;
    }
    return found->errorCase;
}
