#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>

#include "kelo/app/views/kit/KeloStudioScreens.h"
#include "vornkit/language/VornLanguage.h"

class KeloStudioViewModel;

// Owns the application's one main window, built on the first `show()` and kept for the process's life: closing
// only hides it, and the next `show()` brings the same window back where the user left it. Its frame is kept
// in the user defaults, so the next run opens it there too.
class KeloStudioWindowController final : public QObject {
public:
    static constexpr QSize defaultSize {1280, 820};
    static constexpr QSize minimumSize {1060, 680};
    static constexpr const char* frameDefaultsKey = "com.zarquelon.vornkelo.studioWindow";
    static constexpr const char* windowTitle = "VornKelo — by ZarquelOn";
    // The window's title: while the session holds a change that is not on disk, it says so.
    [[nodiscard]] static QString titleFor(bool holdsUnsavedChange, VornLanguage language);

    KeloStudioWindowController(KeloStudioViewModel& viewModel, KeloStudioScreens screens, QObject* parent = nullptr);
    ~KeloStudioWindowController() override;

    // Builds the window on first use, restores it when minimised, shows it and brings it to the front.
    void show();
    QMainWindow& ensureWindow();
    // Nothing before the first show.
    [[nodiscard]] QMainWindow* window() const { return m_window.get(); }

    // The saved frame when it is usable on one of `screens` (at least the minimum size, and overlapping a
    // screen), else nothing.
    [[nodiscard]] static std::optional<QRect> usableSavedFrame(const std::optional<QRect>& saved,
                                                               const QList<QRect>& screens);
    [[nodiscard]] static std::optional<QRect> savedFrame();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void saveFrame();
    void refreshTitle();

    KeloStudioViewModel& m_viewModel;
    KeloStudioScreens m_screens;
    std::unique_ptr<QMainWindow> m_window;
    // Moves and resizes come in bursts while the user drags; the frame is written once they settle.
    QTimer m_saveTimer;
};
