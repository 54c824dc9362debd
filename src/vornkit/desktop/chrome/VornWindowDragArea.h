#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "vornkit/desktop/chrome/VornUnifiedTitlebarMetrics.h"

// A stretch of content that behaves like a title bar: pressing it moves the window through the window manager,
// and a double-click zooms (maximises or restores) the window.
class VornWindowDragArea : public QWidget {
public:
    explicit VornWindowDragArea(QWidget* parent = nullptr);

    // The double-click preference; nothing means the default (zoom).
    std::function<std::optional<std::string>()> doubleClickPreference;

    // Applies a title-bar double-click to `window`.
    static void performDoubleClick(QWidget& window, VornTitlebarDoubleClickAction action);
    // Starts a window-manager move of the widget's window; false when the platform cannot.
    static bool startWindowMove(QWidget& widget);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
