#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include "vornkit/desktop/panels/VornDraggableFloatingPanel.h"
#include "vornkit/desktop/panels/VornFloatingPanelPlacement.h"

// Hosts transient content in a frameless panel above every other window. The panel is made on the first show
// and reused; its content is made anew on every show. Escape hides it, and so, when asked, does losing focus;
// `onDismiss` hears of every hide the panel does itself or is told to do.
class VornFloatingPanelController : public QObject {
public:
    using ContentFactory = std::function<QWidget*()>;

    VornFloatingPanelController(QSize size, bool dismissOnResignKey, std::function<void()> onDismiss,
                                QObject* parent = nullptr);
    ~VornFloatingPanelController() override;

    [[nodiscard]] bool isVisible() const;
    // Anchored: its bottom-left corner on the anchor's. Else centred on the screen under the pointer when asked,
    // else where it was.
    void show(bool centeredOnActiveScreen, std::optional<QRect> anchorFrame, const ContentFactory& content);
    void toggle(bool centeredOnActiveScreen, std::optional<QRect> anchorFrame, const ContentFactory& content);
    void hide();

    [[nodiscard]] QSize size() const noexcept { return m_size; }
    void setSize(QSize size) { m_size = size; }
    // Nothing before the first show.
    [[nodiscard]] VornDraggableFloatingPanel* panel() const noexcept { return m_panel.get(); }
    [[nodiscard]] QWidget* content() const noexcept { return m_content; }

    // Tests replace where the pointer is and which screens exist.
    std::function<QPoint()> pointerProvider;
    std::function<std::vector<VornFloatingPanelPlacement::Screen>()> screensProvider;
    std::function<std::optional<std::size_t>()> primaryScreenProvider;

private:
    VornDraggableFloatingPanel& ensurePanel();
    void orderOutAndNotify();

    QSize m_size;
    bool m_dismissOnResignKey;
    std::function<void()> m_onDismiss;
    std::unique_ptr<VornDraggableFloatingPanel> m_panel;
    QPointer<QWidget> m_content;
};
