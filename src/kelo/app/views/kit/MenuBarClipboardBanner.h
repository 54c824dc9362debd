#pragma once

#include <functional>

#include "kelo/app/views/kit/KeloClipboardCountdownBanner.h"

// The compact clipboard countdown of the menu-bar popover: "Clipboard clears in <n>s" and a "Clear" button on
// an accent-tinted rounded rectangle.
class MenuBarClipboardBanner : public KeloClipboardCountdownBanner {
public:
    MenuBarClipboardBanner(ClipboardBannerState& bannerState, VornLanguage language, std::function<void()> onClear,
                           QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
