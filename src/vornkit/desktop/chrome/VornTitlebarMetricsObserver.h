#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "vornkit/desktop/chrome/VornUnifiedTitlebarMetrics.h"

// Follows one window and reports its title-bar metrics whenever they change: on attaching, after full-screen
// changes and after resizes. Equal values are never reported twice in a row.
class VornTitlebarMetricsObserver : public QObject {
public:
    VornTitlebarMetricsObserver(double fullscreenLeading, double trafficLightGap,
                                std::function<void(const VornUnifiedTitlebarMetrics&)> onMetricsChange,
                                QObject* parent = nullptr);
    ~VornTitlebarMetricsObserver() override;

    // Follows `window` (nothing stops following); the same window again only re-measures.
    void attach(QWidget* window);
    void reportCurrentMetrics();
    [[nodiscard]] QWidget* observedWindow() const { return m_window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double m_fullscreenLeading;
    double m_trafficLightGap;
    std::function<void(const VornUnifiedTitlebarMetrics&)> m_onMetricsChange;
    QPointer<QWidget> m_window;
    std::optional<VornUnifiedTitlebarMetrics> m_lastReported;
};

// Makes `window` publish its metrics to every header bar inside it, now and whenever they change. The observer
// is a child of the window.
VornTitlebarMetricsObserver* vornUnifiedTitlebarWindow(QWidget* window, VornUnifiedTitlebarMode mode,
                                                       double fullscreenLeading, double trafficLightGap);
