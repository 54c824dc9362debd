#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vornkit/core/VornSecureBuffer.h"

// One secret text per (service, account) in the user's keyring. The real store is the Secret Service;
// tests and machines without one use the in-memory store.
class VornKeychain {
public:
    virtual ~VornKeychain() = default;
    // Replaces any secret of the pair: the old one is deleted first, so a failed write leaves none.
    // Throws VornKeychainError when the write fails.
    virtual void save(std::string_view secret, std::string_view service, std::string_view account) = 0;
    // The secret, or nothing when there is none or it is not valid UTF-8. Throws VornKeychainError when the
    // keyring cannot be read, so a caller never mistakes a failing keyring for a missing item.
    [[nodiscard]] virtual std::optional<VornSecureBuffer> load(std::string_view service, std::string_view account) = 0;
    // Never fails; a missing pair is not an error.
    virtual void remove(std::string_view service, std::string_view account) noexcept = 0;
    // Whether a secret exists for the pair, asked without any prompt and without unlocking anything.
    [[nodiscard]] virtual bool contains(std::string_view service, std::string_view account) noexcept = 0;
};
