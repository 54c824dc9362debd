#pragma once

#include <chrono>

#include "vornkit/presence/VornPresenceCheck.h"

// Fingerprint check through fprintd on the system bus. Available only when fprintd has a default reader and
// the current user has enrolled fingers on it; otherwise biometrics are unavailable.
class VornFprintdPresenceCheck final : public VornPresenceCheck {
public:
    explicit VornFprintdPresenceCheck(std::chrono::seconds verifyTimeout = std::chrono::seconds(30));
    [[nodiscard]] Availability availability() override;
    [[nodiscard]] Result verify(const std::string& reason) override;

    static VornFprintdPresenceCheck& shared();

private:
    std::chrono::seconds m_verifyTimeout;
};
