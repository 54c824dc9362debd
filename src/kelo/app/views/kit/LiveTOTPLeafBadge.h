#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <QTimer>
#include <QWidget>

#include "kelo/core/crypto/OTPCodeSnapshot.h"

class LiveTOTPRingBadge;
class VornClock;

// A ring badge that computes its code from an otpauth URI (or bare secret) once a second at the clock's time,
// from the moment it is built. A URI that does not parse shows nothing, quietly, on every tick. The clock must
// outlive the badge.
class LiveTOTPLeafBadge : public QWidget {
public:
    static constexpr std::chrono::milliseconds tickInterval{1000};

    LiveTOTPLeafBadge(std::string totpURI, bool compact, const VornClock& clock, QWidget* parent = nullptr);

    void setTotpURI(std::string totpURI);
    // Recomputes the code at the clock's time now (the timer does this every second).
    void tick();
    [[nodiscard]] const std::optional<OTPCodeSnapshot>& currentSnapshot() const noexcept { return m_snapshot; }
    [[nodiscard]] LiveTOTPRingBadge* ringBadge() const noexcept { return m_ring; }

private:
    std::string m_totpURI;
    const VornClock& m_clock;
    std::optional<OTPCodeSnapshot> m_snapshot;
    LiveTOTPRingBadge* m_ring;
    QTimer m_timer;
};
