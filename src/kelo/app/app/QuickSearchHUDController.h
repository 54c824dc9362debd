#pragma once

#include <functional>

#include <QObject>

#include "vornkit/desktop/panels/VornFloatingPanelController.h"

class KeloStudioContext;
class KeloStudioItems;
class KeloStudioSession;
class KeloStudioSettingsAndLinks;
class QuickSearchHUDView;

// The quick-search panel (the global hot key's "Spotlight"): a 600 × 460 floating panel on the screen under the
// pointer, made with fresh content on every show and hidden when it loses focus.
class QuickSearchHUDController final : public QObject {
public:
    QuickSearchHUDController(KeloStudioContext& context, KeloStudioSession& session, KeloStudioItems& items,
                             KeloStudioSettingsAndLinks& settingsAndLinks, std::function<void()> onOpenStudio,
                             QObject* parent = nullptr);

    // Hides the panel when it is visible, else shows it centred on the active screen.
    void toggle();
    void hide();
    [[nodiscard]] bool isVisible() const { return m_panelController.isVisible(); }
    [[nodiscard]] VornFloatingPanelController& panelController() noexcept { return m_panelController; }
    // The content of the current showing, or nothing.
    [[nodiscard]] QuickSearchHUDView* view() const;

private:
    KeloStudioContext& m_context;
    KeloStudioSession& m_session;
    KeloStudioItems& m_items;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    std::function<void()> m_onOpenStudio;
    VornFloatingPanelController m_panelController;
};
