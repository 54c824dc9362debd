#pragma once

#include <string>

#include "vornkit/core/VornError.h"

// A keyring operation (a write, or a read the keyring could not answer) that failed, with the keyring's own status code and message.
class VornKeychainError : public VornError {
public:
    VornKeychainError(int status, std::string detail);

    [[nodiscard]] int status() const noexcept { return m_status; }
    [[nodiscard]] const std::string& detail() const noexcept { return m_detail; }
    [[nodiscard]] std::string description() const override;

private:
    int m_status;
    std::string m_detail;
};
