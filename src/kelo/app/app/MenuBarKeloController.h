#pragma once

#include <functional>
#include <string>
#include <memory>
#include <optional>

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSystemTrayIcon>

#include "vornkit/desktop/panels/VornFloatingPanelController.h"

class KeloStudioContext;
class KeloStudioItems;
class KeloStudioSession;
class KeloStudioSettingsAndLinks;
class MenuBarKeloPopoverView;
class QMenu;


// The application's tray item: its icon shows the lock state (and the clipboard countdown's seconds), its
// tooltip names the state, a left click opens or closes the popover at the icon, and its context menu offers the
// quick actions. Every action goes through the view model's parts or the two callbacks.
class MenuBarKeloController final : public QObject {
public:
    static constexpr QSize popoverSize {340, 450};

    MenuBarKeloController(KeloStudioContext& context, KeloStudioSession& session, KeloStudioItems& items,
                          KeloStudioSettingsAndLinks& settingsAndLinks, std::function<void()> onOpenStudio,
                          std::function<void()> onToggleQuickSearch, QObject* parent = nullptr);
    ~MenuBarKeloController() override;

    // Removes the tray item and closes the popover; later calls do nothing.
    void tearDown();
    // What the menu's Quit does; unset, the application is asked to quit.
    void setOnQuit(std::function<void()> quit) { m_onQuit = std::move(quit); }

    void togglePopover();
    void showPopover();
    void closePopover();
    [[nodiscard]] bool isPopoverShown() const { return m_popover.isVisible(); }
    // The content of the current showing, or nothing.
    [[nodiscard]] MenuBarKeloPopoverView* popoverView() const;

    // The context menu as it is built for the next right click (rebuilt on every opening).
    [[nodiscard]] QMenu* contextMenu() const noexcept { return m_menu.get(); }
    void rebuildContextMenu();
    [[nodiscard]] QSystemTrayIcon* trayIcon() const noexcept { return m_tray; }
    [[nodiscard]] QString toolTip() const;

    // Where the popover's top-left corner goes: under the tray icon when there is room below it, else above; kept
    // on the screen. Without an icon rectangle, at the pointer.
    [[nodiscard]] static QPoint popoverTopLeft(const std::optional<QRect>& icon, QPoint pointer, const QRect& screen,
                                               QSize size);
    // The tray icon: the symbol for the lock state, with the countdown's seconds when one runs.
    [[nodiscard]] static QIcon statusIcon(bool isUnlocked, const std::optional<int>& remainingSeconds);

    void menuQuickGenerate();

private:
    // What the tray's icon shows.
    struct IconState {
        bool isUnlocked = false;
        std::optional<int> remainingSeconds;
        friend bool operator==(const IconState&, const IconState&) = default;
    };

    void render();

    KeloStudioContext& m_context;
    KeloStudioSession& m_session;
    KeloStudioItems& m_items;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    std::function<void()> m_onOpenStudio;
    std::function<void()> m_onToggleQuickSearch;
    std::function<void()> m_onQuit;
    QPointer<QSystemTrayIcon> m_tray;
    std::unique_ptr<QMenu> m_menu;
    VornFloatingPanelController m_popover;
    std::optional<std::size_t> m_bannerObserver;
    std::optional<IconState> m_shownIcon;
};
