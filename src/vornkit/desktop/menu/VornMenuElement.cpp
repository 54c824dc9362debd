/*
 * Wraps descriptions of menu entries in one value type: each factory puts an item, a divider or a
 * submenu into the same variant, and no widget or action is created here. Titles, tests and
 * submenu contents stay closures, to be called by whoever reads the element. The language submenu
 * is made from the same factories, and its entries are computed afresh on each run of its items
 * closure.
 */
#include "vornkit/desktop/menu/VornMenuElement.h"

#include <utility>

#include "vornkit/language/VornText.h"

VornMenuElement::VornMenuElement(std::variant<Item, Divider, Submenu> value)
    : m_value(std::move(value))
{
}

VornMenuElement VornMenuElement::item(Item item)
{
    return VornMenuElement(std::move(item));
}

VornMenuElement VornMenuElement::item(std::function<std::string()> title, std::string keyEquivalent,
                                      Qt::KeyboardModifiers modifiers, std::function<void()> action)
{
    // The fields not set here keep their defaults: no enable or hide test, and false for both
    // `skipWhenEditingText` and `worksInSheets`. An entry that needs one of them goes through the
    // `Item` overload.
    Item entry;
    entry.title = std::move(title);
    entry.keyEquivalent = std::move(keyEquivalent);
    entry.modifiers = modifiers;
    entry.action = std::move(action);
    return VornMenuElement(std::move(entry));
}

VornMenuElement VornMenuElement::divider(std::function<bool()> isHidden)
{
    return VornMenuElement(Divider{std::move(isHidden)});
}

VornMenuElement VornMenuElement::submenu(std::function<std::string()> title,
                                         std::function<std::vector<VornMenuElement>()> items)
{
    return VornMenuElement(Submenu{std::move(title), std::move(items)});
}

VornMenuElement VornMenuElement::languageSubmenu(std::function<VornLanguage()> current,
                                                 std::function<void(VornLanguage)> onSelect)
{
    auto title = [current] { return vornText("Language", "Dil", current()); };
    // Captured by copy, because the closure runs after this function has returned. The values
    // below are read once per run, so the marks and titles of one build agree with each other.
    auto items = [current, onSelect] {
        const VornLanguage shown = current();
        const VornLanguage system = VornLanguages::systemResolved();
        const bool followsSystem = VornLanguages::isFollowingSystem();
        const std::string check = "\u2713 ";

        std::vector<VornMenuElement> entries;
        const std::string systemTitle = (followsSystem ? check : std::string()) +
                                        vornText("System Language", "Sistem Dili", shown) + " (" +
                                        std::string(nativeName(system)) + ")";
        entries.push_back(item([systemTitle] { return systemTitle; }, "", Qt::ControlModifier, [onSelect] {
            // Stores "system"; the language applied from onSelect must not overwrite it.
            VornLanguages::applyFollowSystem([&onSelect] { onSelect(VornLanguages::systemResolved()); });
        }));
        entries.push_back(divider());
        for (const VornLanguage language : VornLanguages::sortedCases()) {
            // While the system is followed no language is marked, not even the one equal to
            // `shown`; the system entry carries the mark instead.
            const std::string languageTitle =
                (!followsSystem && language == shown ? check : std::string()) + displayName(language);
            entries.push_back(item([languageTitle] { return languageTitle; }, "", Qt::ControlModifier,
                                   [language, onSelect] {
                                       // Stored before the callback, so `onSelect` runs with the
                                       // choice already made.
                                       VornLanguages::setCurrent(language);
                                       onSelect(language);
                                   }));
        }
        return entries;
    };
    return submenu(std::move(title), std::move(items));
}

VornCustomMenu::VornCustomMenu(std::function<std::string()> title, std::vector<VornMenuElement> elements)
    : title(std::move(title))
    , elements(std::move(elements))
{
}

// Wraps the text in a closure, so readers of `title` handle fixed and localised titles alike. In
// the initialiser `title` inside the capture is the parameter, not the member.
VornCustomMenu::VornCustomMenu(std::string title, std::vector<VornMenuElement> elements)
    : title([fixed = std::move(title)] { return fixed; })
    , elements(std::move(elements))
{
}
