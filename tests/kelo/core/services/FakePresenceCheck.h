#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vornkit/presence/VornPresenceCheck.h"

// A presence check that answers what the test sets and records every reason it was asked with.
class FakePresenceCheck final : public VornPresenceCheck {
public:
    Availability availabilityAnswer{true, {}};
    Result verifyAnswer{Outcome::verified, {}};
    // Runs inside verify, before it answers: for changes that happen while the user is being asked.
    std::function<void()> duringVerify;
    std::vector<std::string> reasons;
    int availabilityCalls = 0;

    [[nodiscard]] Availability availability() override
    {
        ++availabilityCalls;
        return availabilityAnswer;
    }
    [[nodiscard]] Result verify(const std::string& reason) override
    {
        reasons.push_back(reason);
        if (duringVerify) {
            duringVerify();
        }
        return verifyAnswer;
    }
};
