#pragma once

#include <functional>

#include "kelo/app/views/kit/KeloClipboardCountdownBanner.h"

// The studio's clipboard countdown: "Clipboard Shield: <label> auto-clears in <n>s" and a "Clear Now" button
// in a dark capsule.
class ClipboardShieldBannerOverlay : public KeloClipboardCountdownBanner {
public:
    ClipboardShieldBannerOverlay(ClipboardBannerState& bannerState, VornLanguage language,
                                 std::function<void()> onClear, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
