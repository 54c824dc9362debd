#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <Qt>

#include "vornkit/language/VornLanguage.h"

// One entry of an application menu, described rather than built: the menu controller turns it into a QAction,
// keeps its closures and asks them again whenever the menu opens, so titles follow the interface language and
// enable and hide tests stay current. Every closure runs on the GUI thread.
class VornMenuElement {
public:
    struct Item {
        std::function<std::string()> title;
        // The key as text ("n", ","), empty for none. The modifiers apply only to a key.
        std::string keyEquivalent;
        Qt::KeyboardModifiers modifiers = Qt::ControlModifier;
        // Empty: always enabled / never hidden.
        std::function<bool()> isEnabled;
        std::function<bool()> isHidden;
        // Disabled while a text field has focus, so its key reaches the field.
        bool skipWhenEditingText = false;
        std::function<void()> action;
        // Its key acts in the sheets the controller lends its keys to (`VornAppMenuController::lendKeysTo`) as in
        // the window they stand over, whose menus the sheet blocks.
        bool worksInSheets = false;
    };
    struct Divider {
        std::function<bool()> isHidden;
    };
    struct Submenu {
        std::function<std::string()> title;
        // Asked again each time the submenu opens.
        std::function<std::vector<VornMenuElement>()> items;
    };

    [[nodiscard]] static VornMenuElement item(Item item);
    [[nodiscard]] static VornMenuElement item(std::function<std::string()> title, std::string keyEquivalent,
                                              Qt::KeyboardModifiers modifiers, std::function<void()> action);
    [[nodiscard]] static VornMenuElement divider(std::function<bool()> isHidden = {});
    [[nodiscard]] static VornMenuElement submenu(std::function<std::string()> title,
                                                 std::function<std::vector<VornMenuElement>()> items);
    // "System Language (…)", a divider, then every interface language by English name; the chosen one is marked
    // "✓ ". Picking one stores it and tells `onSelect`; picking the system entry stores "system" even when
    // `onSelect` applies the language it is given.
    [[nodiscard]] static VornMenuElement languageSubmenu(std::function<VornLanguage()> current,
                                                         std::function<void(VornLanguage)> onSelect);

    [[nodiscard]] const std::variant<Item, Divider, Submenu>& value() const noexcept { return m_value; }
    [[nodiscard]] const Item* asItem() const noexcept { return std::get_if<Item>(&m_value); }
    [[nodiscard]] const Divider* asDivider() const noexcept { return std::get_if<Divider>(&m_value); }
    [[nodiscard]] const Submenu* asSubmenu() const noexcept { return std::get_if<Submenu>(&m_value); }

private:
    explicit VornMenuElement(std::variant<Item, Divider, Submenu> value);

    std::variant<Item, Divider, Submenu> m_value;
};

// An extra top-level menu, placed between Edit and Window.
struct VornCustomMenu {
    VornCustomMenu(std::function<std::string()> title, std::vector<VornMenuElement> elements);
    // A fixed title, the same in every language.
    VornCustomMenu(std::string title, std::vector<VornMenuElement> elements);

    std::function<std::string()> title;
    std::vector<VornMenuElement> elements;
};

// The application's own Edit actions for when no text field has focus; each is optional. With focus in a text
// field, Undo, Redo, Cut, Copy, Paste and Select All still go to the field.
struct VornEditMenuOverrides {
    std::function<void()> undo;
    std::function<bool()> canUndo;
    std::function<void()> redo;
    std::function<bool()> canRedo;
    std::function<void()> cut;
    std::function<void()> copy;
    std::function<void()> paste;
    // The Edit menu has a Duplicate entry only when this is set.
    std::function<void()> duplicate;
    std::function<void()> selectAll;
};
