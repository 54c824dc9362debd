#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "vornkit/desktop/menu/VornMenuElement.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// Everything an application says about its menus; the rest (App, Edit and Window menus) is the same for every
// application of the suite.
struct VornAppMenuConfiguration {
    std::string appName;
    std::function<VornLanguage()> language;
    // Empty: "Settings…". Only used with `onOpenSettings`.
    std::function<std::string()> settingsTitle;
    // Empty: no Settings entry.
    std::function<void()> onOpenSettings;
    // Opens the feedback form; empty leaves the entry disabled.
    std::function<void()> onSendFeedback;
    // What Quit does; empty: the application is asked to quit.
    std::function<void()> onQuit;
    // Empty: no File menu.
    std::vector<VornMenuElement> fileMenuItems;
    std::optional<VornEditMenuOverrides> editOverrides;
    std::vector<VornCustomMenu> customMenus;
    std::string closeWindowKeyEquivalent = "w";
    Qt::KeyboardModifiers closeWindowModifiers = Qt::ControlModifier;
};

// Builds the application's menus from their descriptions and keeps them current: before a menu opens its titles are
// localised again, hide and enable tests re-run and dynamic submenus rebuilt; a chosen entry is checked once more
// and then runs its action. The menus can be placed on any number of windows' menu bars.
class VornAppMenuController : public QObject {
public:
    explicit VornAppMenuController(VornAppMenuConfiguration configuration, QObject* parent = nullptr);
    ~VornAppMenuController() override;

    // App, File (when given), Edit, the custom menus, Window: in menu-bar order.
    [[nodiscard]] const std::vector<QMenu*>& menus() const noexcept { return m_menus; }
    [[nodiscard]] QMenu* windowsMenu() const noexcept { return m_windowsMenu; }
    void installInto(QMenuBar* menuBar) const;

    // What AppKit-style validation answers for an action: enabled and visible now. Also updates the action.
    bool validate(QAction* action);
    // Refreshes a menu as just before it opens.
    void menuNeedsUpdate(QMenu* menu);
    // Runs the action's closure after checking it once more; unknown actions do nothing.
    void handleMenuAction(QAction* action);

    // The keys of Quit and of the items that work in sheets act while `sheet` (a modal window over one holding the
    // menus, which it blocks) has the keyboard, checked and run as from the menus; they ask what they ask there.
    void lendKeysTo(QWidget& sheet) const;

    // True when the focused widget edits text (line edits, text edits, spin boxes).
    [[nodiscard]] static bool isTextInputFocused();
    // Tests replace the focus probe.
    void setTextInputFocusProbe(std::function<bool()> probe);
    // Items bound to closures right now; entries of rebuilt submenus are dropped.
    [[nodiscard]] std::size_t bindingCount() const noexcept { return m_itemBindings.size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ItemBinding {
        std::function<std::string()> title;
        std::function<bool()> isEnabled;
        std::function<bool()> isHidden;
        bool skipWhenEditingText = false;
        std::function<void()> action;
    };

    [[nodiscard]] std::string text(std::string_view en, std::string_view tr) const;
    [[nodiscard]] bool textFocused() const;
    QMenu* newMenu(const std::string& title);
    QAction* addBoundItem(QMenu* menu, ItemBinding binding, const std::string& key, Qt::KeyboardModifiers modifiers);
    QAction* addStandardItem(QMenu* menu, std::function<std::string()> title, const std::string& key,
                             Qt::KeyboardModifiers modifiers, std::function<void()> perform);
    void appendElements(QMenu* menu, const std::vector<VornMenuElement>& elements);
    void removeBindings(QMenu* menu);
    void buildAppMenu();
    void buildEditMenu();
    void buildWindowMenu();
    void addEditItem(QMenu* menu, std::string_view en, std::string_view tr, const std::string& key,
                     Qt::KeyboardModifiers modifiers, const char* slot, const std::function<void()>& override,
                     const std::function<bool()>& canPerform);

    VornAppMenuConfiguration m_configuration;
    std::vector<QMenu*> m_menus;
    QMenu* m_windowsMenu = nullptr;
    std::function<bool()> m_textFocusProbe;

    std::map<QAction*, ItemBinding> m_itemBindings;
    std::map<QAction*, std::function<bool()>> m_hiddenChecks;
    std::map<QAction*, std::function<std::string()>> m_titleUpdaters;
    std::map<QMenu*, std::function<std::string()>> m_menuTitleUpdaters;
    std::map<QMenu*, std::function<std::vector<VornMenuElement>()>> m_dynamicSubmenuBuilders;
    // Quit and the items that work in sheets; an entry of a rebuilt submenu is gone.
    std::vector<QPointer<QAction>> m_sheetActions;
};
