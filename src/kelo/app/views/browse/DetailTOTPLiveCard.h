#pragma once

#include <functional>
#include <optional>

#include "kelo/core/crypto/OTPCodeSnapshot.h"
#include "kelo/core/models/VaultItem.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/desktop/design/VornGlassCard.h"
#include "vornkit/language/VornLanguage.h"

class LiveTOTPRingBadge;
class QLabel;
class QPushButton;
class QTimer;


// The detail pane's live one-time code: the code in a countdown ring, the next code and the seconds left, "Show
// QR" and "Copy Code". Once a second it parses the stored seed again and takes the code for the clock's time;
// while the seed gives no code the card hides itself and shows again as soon as it does.
class DetailTOTPLiveCard final : public VornGlassCard {
public:
    static constexpr int tickMilliseconds = 1000;

    DetailTOTPLiveCard(VaultItem item, VornLanguage language, const VornClock& clock, std::function<void()> onShowQR,
                       std::function<void()> onCopyCode, QWidget* parent = nullptr);

    // One tick: recompute for the clock's current time.
    void tick();

    [[nodiscard]] const std::optional<OTPCodeSnapshot>& snapshot() const noexcept { return m_snapshot; }
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] QPushButton* showQRButton() const noexcept { return m_showQR; }
    [[nodiscard]] QPushButton* copyButton() const noexcept { return m_copy; }

private:
    VaultItem m_item;
    VornLanguage m_language;
    const VornClock& m_clock;
    std::optional<OTPCodeSnapshot> m_snapshot;
    LiveTOTPRingBadge* m_ring = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_showQR = nullptr;
    QPushButton* m_copy = nullptr;
    QTimer* m_timer = nullptr;
};
