/*
 * Watches a window through an event filter, measures its title-bar metrics when its state or size
 * changes, and passes new values to a callback. Attaching, resizing and the delayed second look
 * all go through reportCurrentMetrics, which drops a value equal to the last one sent. The helper
 * at the end ties such an observer to a window and has the callback hand the metrics to the header
 * bars found inside it.
 */
#include "vornkit/desktop/chrome/VornTitlebarMetricsObserver.h"

#include <utility>

#include <QEvent>
#include <QTimer>

#include "vornkit/desktop/chrome/VornHeaderBar.h"

VornTitlebarMetricsObserver::VornTitlebarMetricsObserver(
    double fullscreenLeading, double trafficLightGap,
    std::function<void(const VornUnifiedTitlebarMetrics&)> onMetricsChange, QObject* parent)
    : QObject(parent)
    , m_fullscreenLeading(fullscreenLeading)
    , m_trafficLightGap(trafficLightGap)
    , m_onMetricsChange(std::move(onMetricsChange))
{
}

VornTitlebarMetricsObserver::~VornTitlebarMetricsObserver()
{
    // The guarded pointer turns null when the window is destroyed first, and then there is no
    // filter left to remove.
    if (m_window)
        m_window->removeEventFilter(this);
}

void VornTitlebarMetricsObserver::attach(QWidget* window)
{
    if (m_window) {
        if (window == nullptr) {
            m_window->removeEventFilter(this);
            m_window = nullptr;
            return;
        }
        if (window == m_window) {
            reportCurrentMetrics();
            return;
        }
        // Switching windows takes the filter off the old one first, so its events no longer
        // trigger measurements. The last reported value is kept, so a new window with equal
        // metrics causes no callback.
        m_window->removeEventFilter(this);
    }
    if (window == nullptr)
        return;
    m_window = window;
    m_window->installEventFilter(this);
    reportCurrentMetrics();
    // Once more after the window has settled.
    QTimer::singleShot(0, this, [this] { reportCurrentMetrics(); });
}

void VornTitlebarMetricsObserver::reportCurrentMetrics()
{
    if (!m_window)
        return;
    const VornUnifiedTitlebarMetrics metrics =
        VornUnifiedTitlebarMetrics::measure(*m_window, m_fullscreenLeading, m_trafficLightGap);
    // The stored value starts empty, which equals no metrics, so the first measurement is reported
    // whatever it is.
    if (m_lastReported == metrics)
        return;
    // Stored before the callback runs: if the callback resizes the window and leads back here, the
    // equal value ends the recursion.
    m_lastReported = metrics;
    if (m_onMetricsChange)
        m_onMetricsChange(metrics);
}

bool VornTitlebarMetricsObserver::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Resize))
        reportCurrentMetrics();
    // The event is only observed; the base class returns false, so the window still handles it.
    return QObject::eventFilter(watched, event);
}

VornTitlebarMetricsObserver* vornUnifiedTitlebarWindow(QWidget* window, VornUnifiedTitlebarMode,
                                                       double fullscreenLeading, double trafficLightGap)
{
    // The window manager keeps its own decorations in both modes, so the mode changes nothing on the window.
    QPointer<QWidget> target = window;
    // The window owns the observer. With a null window it has no parent, follows nothing and
    // belongs to the caller.
    auto* observer = new VornTitlebarMetricsObserver(
        fullscreenLeading, trafficLightGap,
        [target](const VornUnifiedTitlebarMetrics& metrics) {
            if (!target)
                return;
            // The bar has no meta-object of its own, so findChildren cannot tell it apart.
            for (QWidget* child : target->findChildren<QWidget*>()) {
                if (auto* bar = dynamic_cast<VornHeaderBar*>(child))
                    bar->setMetrics(metrics);
            }
        },
        window);
    observer->attach(window);
    return observer;
}
