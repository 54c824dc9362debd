#pragma once

#include <cstddef>
#include <functional>

#include <QString>
#include <QWidget>

#include "vornkit/localization/VornLanguage.h"

class ClipboardBannerState;
class QLabel;
class QPushButton;

// The studio's clipboard countdown: "Clipboard Shield: <label> auto-clears in <n>s" and a "Clear Now" button
// in a dark capsule. Hidden while no countdown runs; follows every change of the banner state, which must
// outlive it. Clearing is the caller's (`onClear`); the banner never changes the state.
class ClipboardShieldBannerOverlay : public QWidget {
public:
    ClipboardShieldBannerOverlay(ClipboardBannerState& bannerState, VornLanguage language,
                                 std::function<void()> onClear, QWidget* parent = nullptr);
    ~ClipboardShieldBannerOverlay() override;

    ClipboardShieldBannerOverlay(const ClipboardShieldBannerOverlay&) = delete;
    ClipboardShieldBannerOverlay& operator=(const ClipboardShieldBannerOverlay&) = delete;

    void setLanguage(VornLanguage language);
    // True while a countdown runs.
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
