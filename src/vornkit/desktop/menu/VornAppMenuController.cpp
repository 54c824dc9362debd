/*
 * Builds an application's menus from a configuration and keeps their texts and states current.
 * Maps keyed by action or menu pointer hold the closures that menuNeedsUpdate() runs when a menu
 * is about to show and, for top-level menus, when focus moves. Bound items are checked again by
 * validate() before they run, while standard items only have their titles refreshed. Configured
 * submenus are rebuilt each time they show, so removeBindings() must drop their map entries before
 * the actions are deleted. The event filter lets bound shortcuts win over the focused widget.
 */
#include "vornkit/desktop/menu/VornAppMenuController.h"

#include <utility>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/language/VornText.h"

namespace {

// Spells the shortcut as portable text for Qt to parse: "z" with Ctrl and Shift becomes
// "Ctrl+Shift+Z". An empty key gives an empty sequence, so the item has no shortcut.
QKeySequence shortcutOf(const std::string& key, Qt::KeyboardModifiers modifiers)
{
    if (key.empty())
        return {};
    QString text;
    if (modifiers.testFlag(Qt::ControlModifier))
        text += QStringLiteral("Ctrl+");
    if (modifiers.testFlag(Qt::AltModifier))
        text += QStringLiteral("Alt+");
    if (modifiers.testFlag(Qt::ShiftModifier))
        text += QStringLiteral("Shift+");
    if (modifiers.testFlag(Qt::MetaModifier))
        text += QStringLiteral("Meta+");
    return QKeySequence(text + QString::fromStdString(key).toUpper(), QKeySequence::PortableText);
}

// A title as Qt should show it: a single '&' marks a mnemonic there.
QString menuText(const std::string& text)
{
    return VornWidgetText::escapedMnemonic(QString::fromStdString(text));
}

// Sends a standard edit action to the focused text widget, as the focus chain would.
void sendToFocusWidget(const char* slot)
{
    // The slot is looked up by name at run time, so the string must match a slot of the focused
    // widget exactly. Without such a slot, or without focus, nothing is edited.
    if (QWidget* focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, slot, Qt::DirectConnection);
}

} // namespace

VornAppMenuController::VornAppMenuController(VornAppMenuConfiguration configuration, QObject* parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
{
    // text() calls this function, so the default must be in place before the first title is made.
    if (!m_configuration.language)
        m_configuration.language = [] { return VornLanguages::current(); };
    m_windowsMenu = new QMenu();
    m_windowsMenu->setTitle(menuText(text("Window", "Pencere")));

    buildAppMenu();
    if (!m_configuration.fileMenuItems.empty()) {
        auto fileTitle = [this] { return text("File", "Dosya"); };
        QMenu* file = newMenu(fileTitle());
        m_menuTitleUpdaters[file] = fileTitle;
        appendElements(file, m_configuration.fileMenuItems);
        m_menus.push_back(file);
    }
    buildEditMenu();
    for (const VornCustomMenu& custom : m_configuration.customMenus) {
        QMenu* menu = newMenu(custom.title());
        m_menuTitleUpdaters[menu] = custom.title;
        appendElements(menu, custom.elements);
        m_menus.push_back(menu);
    }
    buildWindowMenu();

    // Keyboard shortcuts fire without the menu opening, so states follow focus as well.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // On the application object the filter sees the events of every object in the GUI thread,
        // and eventFilter() narrows them down itself.
        application->installEventFilter(this);
        connect(application, &QApplication::focusChanged, this, [this] {
            for (QMenu* menu : m_menus) {
                if (!m_dynamicSubmenuBuilders.contains(menu))
                    menuNeedsUpdate(menu);
            }
        });
    }
}

VornAppMenuController::~VornAppMenuController()
{
    // The menus may sit on menu bars that outlive the controller; the bars only hold their actions.
    for (QMenu* menu : m_menus)
        delete menu;
}

std::string VornAppMenuController::text(std::string_view en, std::string_view tr) const
{
    return vornText(en, tr, m_configuration.language());
}

bool VornAppMenuController::isTextInputFocused()
{
    const QWidget* focus = QApplication::focusWidget();
    return qobject_cast<const QLineEdit*>(focus) != nullptr || qobject_cast<const QTextEdit*>(focus) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(focus) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(focus) != nullptr;
}

void VornAppMenuController::lendKeysTo(QWidget& sheet) const
{
    // A window shortcut of an action acts in every window the action is added to; the sheet does not own it.
    for (const QPointer<QAction>& action : m_sheetActions) {
        // The pointer turns null when a submenu rebuild deletes its action, so only live actions
        // are lent.
        if (action)
            sheet.addAction(action.data());
    }
}

void VornAppMenuController::setTextInputFocusProbe(std::function<bool()> probe)
{
    m_textFocusProbe = std::move(probe);
}

bool VornAppMenuController::textFocused() const
{
    return m_textFocusProbe ? m_textFocusProbe() : isTextInputFocused();
}

QMenu* VornAppMenuController::newMenu(const std::string& title)
{
    // The menu starts without a parent: the destructor deletes the top-level ones, and
    // appendElements() gives a submenu its parent.
    auto* menu = new QMenu(menuText(title));
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });
    return menu;
}

void VornAppMenuController::installInto(QMenuBar* menuBar) const
{
    // The bar shows the order of m_menus: application, File if it has items, Edit, the custom
    // menus, then Window.
    for (QMenu* menu : m_menus)
        menuBar->addMenu(menu);
}

// The title must be callable, while an empty isEnabled or isHidden means enabled or visible. The
// binding is moved into the map only after its title and visibility have been read, and a click
// finds it there by its action.
QAction* VornAppMenuController::addBoundItem(QMenu* menu, ItemBinding binding, const std::string& key,
                                             Qt::KeyboardModifiers modifiers)
{
    QAction* action = menu->addAction(menuText(binding.title()));
    action->setShortcut(shortcutOf(key, modifiers));
    if (binding.isHidden)
        action->setVisible(!binding.isHidden());
    connect(action, &QAction::triggered, this, [this, action] { handleMenuAction(action); });
    m_itemBindings[action] = std::move(binding);
    return action;
}

// A standard item gets no binding, so a click calls perform without validate() and the event
// filter passes it over.
QAction* VornAppMenuController::addStandardItem(QMenu* menu, std::function<std::string()> title,
                                                const std::string& key, Qt::KeyboardModifiers modifiers,
                                                std::function<void()> perform)
{
    QAction* action = menu->addAction(menuText(title()));
    action->setShortcut(shortcutOf(key, modifiers));
    connect(action, &QAction::triggered, this, [perform = std::move(perform)] { perform(); });
    m_titleUpdaters[action] = std::move(title);
    return action;
}

void VornAppMenuController::appendElements(QMenu* menu, const std::vector<VornMenuElement>& elements)
{
    for (const VornMenuElement& element : elements) {
        if (const auto* item = element.asItem()) {
            QAction* action = addBoundItem(
                menu, {item->title, item->isEnabled, item->isHidden, item->skipWhenEditingText, item->action},
                item->keyEquivalent, item->modifiers);
            if (item->worksInSheets)
                m_sheetActions.emplace_back(action);
        } else if (const auto* submenu = element.asSubmenu()) {
            QMenu* child = newMenu(submenu->title());
            // Passing the flags along keeps the submenu a popup; setParent() without them would
            // make it an embedded child widget. The parent menu now also deletes it.
            child->setParent(menu, child->windowFlags());
            m_menuTitleUpdaters[child] = submenu->title;
            m_dynamicSubmenuBuilders[child] = submenu->items;
            QAction* opener = menu->addMenu(child);
            m_titleUpdaters[opener] = submenu->title;
            // Filling the submenu now, and not just when it first shows, lets its shortcuts exist
            // before anyone opens it.
            appendElements(child, submenu->items());
        } else if (const auto* divider = element.asDivider()) {
            QAction* separator = menu->addSeparator();
            if (divider->isHidden) {
                separator->setVisible(!divider->isHidden());
                m_hiddenChecks[separator] = divider->isHidden;
            }
        }
    }
}

void VornAppMenuController::buildAppMenu()
{
    // The application's name is the menu's title in every language.
    QMenu* app = newMenu(m_configuration.appName);
    const std::string& name = m_configuration.appName;
    if (m_configuration.onOpenSettings) {
        auto settingsTitle = m_configuration.settingsTitle
                                 ? m_configuration.settingsTitle
                                 : std::function<std::string()>([this] { return text("Settings…", "Ayarlar…"); });
        addBoundItem(app, {settingsTitle, {}, {}, false, m_configuration.onOpenSettings}, ",", Qt::ControlModifier);
        app->addSeparator();
    }
    // Without a handler the feedback item is still listed, but disabled.
    const bool canSendFeedback = static_cast<bool>(m_configuration.onSendFeedback);
    addBoundItem(app,
                 {[this] { return text("Send Feedback & Ideas…", "Geri Bildirim & Fikir Gönder…"); },
                  [canSendFeedback] { return canSendFeedback; }, {}, false,
                  [this] {
                      if (m_configuration.onSendFeedback)
                          m_configuration.onSendFeedback();
                  }},
                 "", {});
    app->addSeparator();
    QAction* quit = addStandardItem(app, [this, name] { return text("Quit " + name, name + " Uygulamasından Çık"); },
                                    "q", Qt::ControlModifier, [this] {
                                        if (m_configuration.onQuit)
                                            m_configuration.onQuit();
                                        else
                                            QCoreApplication::quit();
                                    });
    // Quitting is asked for from anywhere in the application.
    m_sheetActions.emplace_back(quit);
    m_menus.push_back(app);
}

// Adds an edit item in one of two forms. Without an override it always sends slot to the focused
// widget. With one, a focused text input still gets the slot and the override runs otherwise:
// Ctrl+C copies text inside a line edit and calls overrides.copy elsewhere. The closures keep the
// slot pointer itself, so it must outlive the item, as a string literal does.
void VornAppMenuController::addEditItem(QMenu* menu, std::string_view en, std::string_view tr,
                                        const std::string& key, Qt::KeyboardModifiers modifiers, const char* slot,
                                        const std::function<void()>& override, const std::function<bool()>& canPerform)
{
    auto title = [this, en = std::string(en), tr = std::string(tr)] { return text(en, tr); };
    if (!override) {
        addStandardItem(menu, title, key, modifiers, [slot] { sendToFocusWidget(slot); });
        return;
    }
    // Left empty when there is no canPerform, which means enabled at all times. Otherwise text
    // focus alone is enough, since the slot and not the override will then run.
    std::function<bool()> isEnabled;
    if (canPerform)
        isEnabled = [this, canPerform] { return textFocused() || canPerform(); };
    addBoundItem(menu,
                 {title, isEnabled, {}, false,
                  [this, slot, override] {
                      if (textFocused())
                          sendToFocusWidget(slot);
                      else
                          override();
                  }},
                 key, modifiers);
}

void VornAppMenuController::buildEditMenu()
{
    auto editTitle = [this] { return text("Edit", "Düzen"); };
    QMenu* edit = newMenu(editTitle());
    m_menuTitleUpdaters[edit] = editTitle;
    const VornEditMenuOverrides overrides = m_configuration.editOverrides.value_or(VornEditMenuOverrides{});
    addEditItem(edit, "Undo", "Geri Al", "z", Qt::ControlModifier, "undo", overrides.undo, overrides.canUndo);
    addEditItem(edit, "Redo", "Yinele", "z", Qt::ControlModifier | Qt::ShiftModifier, "redo", overrides.redo,
                overrides.canRedo);
    edit->addSeparator();
    addEditItem(edit, "Cut", "Kes", "x", Qt::ControlModifier, "cut", overrides.cut, {});
    addEditItem(edit, "Copy", "Kopyala", "c", Qt::ControlModifier, "copy", overrides.copy, {});
    addEditItem(edit, "Paste", "Yapıştır", "v", Qt::ControlModifier, "paste", overrides.paste, {});
    // Duplicating has no standard text slot to fall back on, so the item exists only with an
    // override.
    if (overrides.duplicate) {
        addBoundItem(edit, {[this] { return text("Duplicate", "Çoğalt"); }, {}, {}, false, overrides.duplicate}, "d",
                     Qt::ControlModifier);
    }
    addEditItem(edit, "Select All", "Tümünü Seç", "a", Qt::ControlModifier, "selectAll", overrides.selectAll, {});
    m_menus.push_back(edit);
}

void VornAppMenuController::buildWindowMenu()
{
    auto windowTitle = [this] { return text("Window", "Pencere"); };
    connect(m_windowsMenu, &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(m_windowsMenu); });
    m_menuTitleUpdaters[m_windowsMenu] = windowTitle;
    addStandardItem(m_windowsMenu, [this] { return text("Minimize", "Küçült"); }, "m", Qt::ControlModifier, [] {
        if (QWidget* window = QApplication::activeWindow())
            window->showMinimized();
    });
    addStandardItem(m_windowsMenu, [this] { return text("Close Window", "Pencereyi Kapat"); },
                    m_configuration.closeWindowKeyEquivalent, m_configuration.closeWindowModifiers, [] {
                        if (QWidget* window = QApplication::activeWindow())
                            window->close();
                    });
    m_windowsMenu->addSeparator();
    addStandardItem(m_windowsMenu, [this] { return text("Bring All to Front", "Tümünü Öne Getir"); }, "", {}, [] {
        // Each raise() puts a window above the others, so the active one is remembered and raised
        // last to stay in front. The window type test leaves out dialogs, popups and tool windows.
        QWidget* active = QApplication::activeWindow();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && !window->isMinimized() && window->windowType() == Qt::Window)
                window->raise();
        }
        if (active != nullptr)
            active->raise();
    });
    m_menus.push_back(m_windowsMenu);
}

// Tells whether the action may run now. The closures are asked afresh because states set when the
// menu last opened may be stale by the time a shortcut fires. Text and visibility are updated on
// the way, but the enabled flag is left to menuNeedsUpdate(). An action without a binding passes.
bool VornAppMenuController::validate(QAction* action)
{
    const auto found = m_itemBindings.find(action);
    if (found == m_itemBindings.end())
        return true;
    const ItemBinding& binding = found->second;
    action->setText(menuText(binding.title()));
    if (binding.isHidden) {
        const bool hidden = binding.isHidden();
        action->setVisible(!hidden);
        if (hidden)
            return false;
    } else {
        action->setVisible(true);
    }
    if (binding.skipWhenEditingText && textFocused())
        return false;
    return binding.isEnabled ? binding.isEnabled() : true;
}

// Must run while the actions still exist. The maps are keyed by raw pointer, so an entry left
// behind could later match a new action at the same address. Nested submenus are cleared through
// their opener actions, which are lost once the menu is emptied.
void VornAppMenuController::removeBindings(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        m_itemBindings.erase(action);
        m_hiddenChecks.erase(action);
        m_titleUpdaters.erase(action);
        if (QMenu* submenu = action->menu()) {
            removeBindings(submenu);
            m_menuTitleUpdaters.erase(submenu);
            m_dynamicSubmenuBuilders.erase(submenu);
        }
    }
}

void VornAppMenuController::menuNeedsUpdate(QMenu* menu)
{
    if (const auto title = m_menuTitleUpdaters.find(menu); title != m_menuTitleUpdaters.end())
        menu->setTitle(menuText(title->second()));

    if (const auto builder = m_dynamicSubmenuBuilders.find(menu); builder != m_dynamicSubmenuBuilders.end()) {
        // Copied because appendElements() may add entries to the map this iterator belongs to.
        const auto build = builder->second;
        removeBindings(menu);
        std::vector<QMenu*> oldSubmenus;
        for (QAction* action : menu->actions()) {
            if (QMenu* submenu = action->menu())
                oldSubmenus.push_back(submenu);
        }
        // This deletes the menu's own actions but not its submenus, which is why they were
        // collected first. deleteLater() then waits for the event loop, in case one of them is
        // still handling an event.
        menu->clear();
        for (QMenu* submenu : oldSubmenus)
            submenu->deleteLater();
        appendElements(menu, build());
        return;
    }

    for (QAction* action : menu->actions()) {
        if (const auto found = m_itemBindings.find(action); found != m_itemBindings.end()) {
            const ItemBinding& binding = found->second;
            action->setText(menuText(binding.title()));
            const bool hidden = binding.isHidden ? binding.isHidden() : false;
            action->setVisible(!hidden);
            // The text focus test comes before isEnabled, so an item that steps aside during
            // editing is off whatever its own check says.
            if (hidden || (binding.skipWhenEditingText && textFocused()))
                action->setEnabled(false);
            else
                action->setEnabled(binding.isEnabled ? binding.isEnabled() : true);
            continue;
        }
        if (const auto title = m_titleUpdaters.find(action); title != m_titleUpdaters.end()) {
            // An opener action shows its submenu's title, so the new text goes to the submenu.
            if (QMenu* submenu = action->menu())
                submenu->setTitle(menuText(title->second()));
            else
                action->setText(menuText(title->second()));
        }
        if (const auto check = m_hiddenChecks.find(action); check != m_hiddenChecks.end())
            action->setVisible(!check->second());
    }
}

bool VornAppMenuController::eventFilter(QObject* watched, QEvent* event)
{
    // A text field claims many control keys for itself (Ctrl+E moves to the end of the line); an enabled menu
    // item's key wins over it unless the item steps aside while text is edited.
    if (event->type() != QEvent::ShortcutOverride || watched != QApplication::focusWidget())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Dropping the keypad flag lets a digit from the keypad match the same shortcut as one from
    // the main row.
    const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    for (const auto& [action, binding] : m_itemBindings) {
        // The key is compared before validate() is called, so closures run only for an item whose
        // shortcut was pressed.
        if (binding.skipWhenEditingText || action->shortcut() != pressed)
            continue;
        if (!validate(action))
            continue;
        // An ignored ShortcutOverride tells Qt to go on and try the key as a shortcut. Returning
        // true keeps the event from the widget, which could otherwise accept it and take the key
        // as input.
        key->ignore();
        return true;
    }
    return false;
}

void VornAppMenuController::handleMenuAction(QAction* action)
{
    const auto found = m_itemBindings.find(action);
    if (found == m_itemBindings.end())
        return;
    // The action may rebuild menus and drop this binding, so it runs from a copy.
    const std::function<void()> perform = found->second.action;
    if (validate(action) && perform)
        perform();
}
