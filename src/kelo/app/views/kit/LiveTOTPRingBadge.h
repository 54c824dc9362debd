#pragma once

#include <cstdint>

#include <QColor>
#include <QWidget>

#include "kelo/core/crypto/OTPCodeSnapshot.h"

// A one-time code with its countdown ring (starting at twelve o'clock, the share of the period left). In the
// last five seconds the ring and the code turn to the warning colour. Compact: a 14-point ring and an
// 11.5-point code on an accent-tinted capsule, no seconds; else a 30-point ring with the seconds inside and a
// 22-point code.
class LiveTOTPRingBadge : public QWidget {
public:
    static constexpr std::int64_t warningSeconds = 5;

    LiveTOTPRingBadge(OTPCodeSnapshot snapshot, bool compact, QWidget* parent = nullptr);

    [[nodiscard]] const OTPCodeSnapshot& snapshot() const noexcept { return m_snapshot; }
    void setSnapshot(OTPCodeSnapshot snapshot);
    [[nodiscard]] bool isCompact() const noexcept { return m_compact; }

    [[nodiscard]] bool isWarning() const noexcept { return m_snapshot.remainingSeconds <= warningSeconds; }
    [[nodiscard]] QColor ringColour() const;
    [[nodiscard]] QColor codeColour() const;
    [[nodiscard]] QColor secondsColour() const;
    [[nodiscard]] double ringDiameter() const noexcept { return m_compact ? 14 : 30; }
    [[nodiscard]] double ringLineWidth() const noexcept { return m_compact ? 2 : 3; }
    [[nodiscard]] double codePointSize() const noexcept { return m_compact ? 11.5 : 22; }
    [[nodiscard]] bool showsSeconds() const noexcept { return !m_compact; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QFont codeFont() const;
    [[nodiscard]] double spacing() const noexcept { return m_compact ? 5 : 8; }
    [[nodiscard]] double horizontalPadding() const noexcept { return m_compact ? 7 : 0; }
    [[nodiscard]] double verticalPadding() const noexcept { return m_compact ? 3 : 0; }

    OTPCodeSnapshot m_snapshot;
    bool m_compact;
};
