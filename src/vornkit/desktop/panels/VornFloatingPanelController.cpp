/*
 * Shows caller-made content in one reused panel and reports its dismissal. Showing creates the
 * panel if needed, replaces the content, sets size and position, then raises and activates the
 * window. Escape, loss of focus when enabled, `hide` and the closing half of `toggle` all meet in
 * `orderOutAndNotify`. Pointer and screens are read through replaceable providers.
 */
#include "vornkit/desktop/panels/VornFloatingPanelController.h"

#include <utility>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

VornFloatingPanelController::VornFloatingPanelController(QSize size, bool dismissOnResignKey,
                                                         std::function<void()> onDismiss, QObject* parent)
    : QObject(parent)
    , pointerProvider([] { return QCursor::pos(); })
    , screensProvider([] {
        std::vector<VornFloatingPanelPlacement::Screen> screens;
        for (const QScreen* screen : QGuiApplication::screens())
            screens.push_back({QRectF(screen->geometry()), QRectF(screen->availableGeometry())});
        return screens;
    })
    , primaryScreenProvider([]() -> std::optional<std::size_t> {
        // The index refers to the list built by `screensProvider`, so both must use the same
        // screen order. Without a primary screen `indexOf` gives -1, which becomes an empty
        // result.
        const QList<QScreen*> screens = QGuiApplication::screens();
        const qsizetype index = screens.indexOf(QGuiApplication::primaryScreen());
        return index < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(index));
    })
    , m_size(size)
    , m_dismissOnResignKey(dismissOnResignKey)
    , m_onDismiss(std::move(onDismiss))
{
}

VornFloatingPanelController::~VornFloatingPanelController() = default;

VornDraggableFloatingPanel& VornFloatingPanelController::ensurePanel()
{
    if (m_panel)
        return *m_panel;
    m_panel = std::make_unique<VornDraggableFloatingPanel>();
    m_panel->setAttribute(Qt::WA_TranslucentBackground);
    // The `unique_ptr` owns the panel, so closing the window must not delete it as well.
    m_panel->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(m_panel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_panel->resize(m_size);
    // The panel lives inside the controller, so these captures cannot outlive it.
    m_panel->onEscapePressed = [this] { orderOutAndNotify(); };
    m_panel->onResignActive = [this] {
        if (m_dismissOnResignKey)
            orderOutAndNotify();
    };
    return *m_panel;
}

bool VornFloatingPanelController::isVisible() const
{
    return m_panel && m_panel->isVisible();
}

void VornFloatingPanelController::show(bool centeredOnActiveScreen, std::optional<QRect> anchorFrame,
                                       const ContentFactory& content)
{
    VornDraggableFloatingPanel& panel = ensurePanel();
    // Fresh content on every show, so nothing typed last time lingers.
    delete m_content;
    // The old widget is gone before the factory runs. The `QPointer` turns null when its widget is
    // destroyed, so deleting it is also fine on the first show. A null result leaves the panel
    // empty; otherwise the layout makes the panel the widget's parent and thus its owner.
    m_content = content ? content() : nullptr;
    if (m_content)
        panel.layout()->addWidget(m_content);
    // Applied on each show, which is when a size given to `setSize` takes effect.
    panel.resize(m_size);

    const QSizeF size(m_size);
    // An anchor wins over centring. With neither, or when no screen is found, the panel is not
    // moved.
    if (anchorFrame.has_value()) {
        panel.move(VornFloatingPanelPlacement::anchoredTopLeft(QRectF(*anchorFrame), size).toPoint());
    } else if (centeredOnActiveScreen) {
        const auto screens = screensProvider();
        const auto index = VornFloatingPanelPlacement::screenUnderPointer(screens, QPointF(pointerProvider()),
                                                                          primaryScreenProvider());
        if (index.has_value()) {
            const QPointF topLeft =
                VornFloatingPanelPlacement::centredTopLeft(screens[*index].availableGeometry, size);
            panel.move(QPoint(qRound(topLeft.x()), qRound(topLeft.y())));
        }
    }
    panel.show();
    panel.raise();
    panel.activateWindow();
}

void VornFloatingPanelController::toggle(bool centeredOnActiveScreen, std::optional<QRect> anchorFrame,
                                         const ContentFactory& content)
{
    if (isVisible())
        orderOutAndNotify();
    else
        show(centeredOnActiveScreen, anchorFrame, content);
}

void VornFloatingPanelController::hide()
{
    orderOutAndNotify();
}

void VornFloatingPanelController::orderOutAndNotify()
{
    // Hidden first, so `onDismiss` finds `isVisible()` false and any started drag already
    // cancelled by the hide event. The callback runs even if the panel was not showing or was
    // never made.
    if (m_panel)
        m_panel->hide();
    if (m_onDismiss)
        m_onDismiss();
}
