#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <QFont>
#include <QMargins>
#include <QString>
#include <QWidget>

#include "vornkit/language/VornLanguage.h"

class ClipboardBannerState;
class QLabel;
class QPushButton;

// A clipboard countdown: a shield, a line that names the copied secret's countdown and a button that clears the
// clipboard now. Hidden while no countdown runs; follows every change of the banner state, which must outlive
// it. Clearing is the caller's (`onClear`); the banner never changes the state. Each banner draws its own ground.
class KeloClipboardCountdownBanner : public QWidget {
public:
    ~KeloClipboardCountdownBanner() override;

    KeloClipboardCountdownBanner(const KeloClipboardCountdownBanner&) = delete;
    KeloClipboardCountdownBanner& operator=(const KeloClipboardCountdownBanner&) = delete;

    void setLanguage(VornLanguage language);
    // True while a countdown runs.
    [[nodiscard]] bool isShowing() const noexcept { return m_showing; }
    [[nodiscard]] QString lineText() const;
    [[nodiscard]] QPushButton* clearButton() const noexcept { return m_clearButton; }

protected:
    struct Look {
        QMargins margins;
        int spacing;
        QFont lineFont;
        // The button stands at the trailing edge rather than right after the line.
        bool buttonAtEnd;
        bool flatButton;
        QString buttonStyleSheet;
    };
    struct Texts {
        // The line for the secret's label and the seconds left.
        std::function<QString(const std::string& label, const std::string& seconds, VornLanguage)> line;
        std::function<QString(VornLanguage)> clear;
    };

    KeloClipboardCountdownBanner(ClipboardBannerState& bannerState, VornLanguage language,
                                 std::function<void()> onClear, const Look& look, Texts texts, QWidget* parent);

private:
    void refresh();

    ClipboardBannerState& m_state;
    std::size_t m_observerToken;
    VornLanguage m_language;
    std::function<void()> m_onClear;
    Texts m_texts;
    QLabel* m_line;
    QPushButton* m_clearButton;
    bool m_showing = false;
};
