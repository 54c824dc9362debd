#pragma once

#include <string>

// Proof that the owner is at the machine (a fingerprint), asked before a stored secret is handed out.
class VornPresenceCheck {
public:
    struct Availability {
        bool available = false;
        // Why not, in the platform's words; empty when available or when the platform gave no reason.
        std::string reason;
    };

    enum class Outcome { verified, declined, failed, unavailable };
    struct Result {
        Outcome outcome = Outcome::unavailable;
        // The platform's description of a failure or of unavailability; empty otherwise.
        std::string detail;
    };

    virtual ~VornPresenceCheck() = default;
    // Asks without any user interaction whether a check could run now.
    [[nodiscard]] virtual Availability availability() = 0;
    // Runs the check, blocking the calling thread until the user answers or it fails.
    [[nodiscard]] virtual Result verify(const std::string& reason) = 0;
};
