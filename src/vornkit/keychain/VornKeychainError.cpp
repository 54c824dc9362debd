/*
 * Builds two texts from one failure: a fixed English message for the base error, and a description
 * whose frame is resolved in the interface language at each call.
 */
#include "vornkit/keychain/VornKeychainError.h"

#include "vornkit/language/VornText.h"

VornKeychainError::VornKeychainError(int status, std::string detail)
    : VornError("keyring operation failed with status " + std::to_string(status) + ": " + detail),
      m_status(status),
      m_detail(std::move(detail))
{
}

std::string VornKeychainError::description() const
{
    return vornText("The system keyring refused the change (status ", "Sistem anahtarlığı değişikliği reddetti (durum ") +
           std::to_string(m_status) + "): " + m_detail;
}
