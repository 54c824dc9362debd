#pragma once

#include <cstddef>
#include <functional>

#include <QString>
#include <QWidget>

#include "vornkit/localization/VornLanguage.h"

class ClipboardBannerState;
class QLabel;
class QPushButton;

// The compact clipboard countdown of the menu-bar popover: "Clipboard clears in <n>s" and a "Clear" button on
// an accent-tinted rounded rectangle. Hidden while no countdown runs; the banner state must outlive it.
class MenuBarClipboardBanner : public QWidget {
public:
    MenuBarClipboardBanner(ClipboardBannerState& bannerState, VornLanguage language, std::function<void()> onClear,
                           QWidget* parent = nullptr);
    ~MenuBarClipboardBanner() override;

    MenuBarClipboardBanner(const MenuBarClipboardBanner&) = delete;
    MenuBarClipboardBanner& operator=(const MenuBarClipboardBanner&) = delete;

    void setLanguage(VornLanguage language);
    [[nodiscard]] bool isShowing() const noexcept { return m_showing; }
    [[nodiscard]] QString lineText() const;
    [[nodiscard]] QPushButton* clearButton() const noexcept { return m_clearButton; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    ClipboardBannerState& m_state;
    std::size_t m_observerToken;
    VornLanguage m_language;
    std::function<void()> m_onClear;
    QLabel* m_line;
    QPushButton* m_clearButton;
    bool m_showing = false;
};
