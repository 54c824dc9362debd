#pragma once

#include "vornkit/keychain/VornKeychain.h"

// The keyring of the desktop session, reached through the Secret Service (libsecret). Items carry only the
// attributes `service` and `account` and a label naming the service; the secret is never in either.
class VornSecretServiceKeychain final : public VornKeychain {
public:
    void save(std::string_view secret, std::string_view service, std::string_view account) override;
    [[nodiscard]] std::optional<VornSecureBuffer> load(std::string_view service, std::string_view account) override;
    void remove(std::string_view service, std::string_view account) noexcept override;
    [[nodiscard]] bool contains(std::string_view service, std::string_view account) noexcept override;

    static VornSecretServiceKeychain& shared();
};
