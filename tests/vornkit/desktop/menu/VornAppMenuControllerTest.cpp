/*
 * Builds application menus from a configuration and checks what a user would see and what each
 * entry runs. The configuration holds functions for titles, states and actions, which read
 * variables of the test; a test changes such a variable, calls menuNeedsUpdate as if the menu were
 * opening, and then reads the actions again. Entries are run either by triggering the QAction or
 * by calling handleMenuAction directly, which repeats the entry's checks first. Further tests
 * cover the language submenu without a controller, and the launcher, which holds the controller
 * while the application runs.
 */
#include "vornkit/desktop/menu/VornAppMenuController.h"

#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <gtest/gtest.h>

#include "VornTestEnvironment.h"
#include "vornkit/desktop/menu/VornAppKitLauncher.h"
#include "vornkit/language/VornLanguage.h"

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "test_vornkit_desktop_menu";
    static char* argv[] = {name, nullptr};
    // Read by the QApplication constructor, so it has to be set before the line below runs for the
    // first time.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* const app = new QApplication(argc, argv);
    return *app;
}

// A menu text as drawn: "&&" is one ampersand, a single "&" only marks the mnemonic and is not drawn.
std::string userText(const QString& text)
{
    QString shown;
    for (qsizetype at = 0; at < text.size(); ++at) {
        // Steps over the marker and lets the next character be added, whatever it is: "R&&D"
        // becomes "R&D" and "&Edit" becomes "Edit". Only an ampersand at the very end reaches the
        // second branch and is dropped.
        if (text[at] == u'&' && at + 1 < text.size())
            ++at;
        else if (text[at] == u'&')
            continue;
        shown += text[at];
    }
    return shown.toStdString();
}

// Titles of a menu as a user sees it after it opened: visible entries, "-" for a divider.
std::vector<std::string> shownEntries(VornAppMenuController& controller, QMenu* menu)
{
    // Stands in for the opening of the menu. Without it the titles, visibility and enabled states
    // would be those of the previous update.
    controller.menuNeedsUpdate(menu);
    std::vector<std::string> entries;
    for (QAction* action : menu->actions()) {
        if (!action->isVisible())
            continue;
        entries.push_back(action->isSeparator() ? "-" : userText(action->text()));
    }
    return entries;
}

// Compares titles as drawn and returns the first match, or nullptr. It neither refreshes the menu
// nor skips hidden entries, so after a language change the menu has to be updated before it is
// searched.
QAction* actionTitled(QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions()) {
        if (userText(action->text()) == title.toStdString())
            return action;
    }
    return nullptr;
}

class VornAppMenuControllerTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        application();
    }

    // Returns a fresh copy that each test can extend. The language function captures the fixture
    // and reads its member on each call, so a controller already built follows a later change of
    // that member at its next update.
    VornAppMenuConfiguration configuration()
    {
        VornAppMenuConfiguration config;
        config.appName = "VornKelo";
        config.language = [this] { return language; };
        return config;
    }

    VornLanguage language = VornLanguage::en;
};

TEST_F(VornAppMenuControllerTest, BuildsAppEditAndWindowMenusInOrderWithoutAFileMenuWhenNoneIsGiven)
{
    VornAppMenuController controller(configuration());
    std::vector<std::string> titles;
    for (QMenu* menu : controller.menus())
        titles.push_back(userText(menu->title()));
    // Without a File menu the indexes are 0 for the application, 1 for Edit and 2 for Window;
    // custom menus take their place from index 2 on and push Window back.
    EXPECT_EQ(titles, (std::vector<std::string>{"VornKelo", "Edit", "Window"}));

    // No settings entry and no divider for it appear, because the configuration has no
    // onOpenSettings.
    EXPECT_EQ(shownEntries(controller, controller.menus()[0]),
              (std::vector<std::string>{"Send Feedback & Ideas…", "-", "Quit VornKelo"}));
    EXPECT_EQ(shownEntries(controller, controller.menus()[1]),
              (std::vector<std::string>{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Select All"}));
    EXPECT_EQ(shownEntries(controller, controller.windowsMenu()),
              (std::vector<std::string>{"Minimize", "Close Window", "-", "Bring All to Front"}));
    EXPECT_EQ(actionTitled(controller.windowsMenu(), "Close Window")->shortcut(), QKeySequence("Ctrl+W"));
    EXPECT_EQ(actionTitled(controller.menus()[1], "Redo")->shortcut(), QKeySequence("Ctrl+Shift+Z"));

    QMenuBar bar;
    controller.installInto(&bar);
    EXPECT_EQ(bar.actions().size(), 3);
}

TEST_F(VornAppMenuControllerTest, PlacesSettingsFileAndCustomMenusAndFollowsTheLanguage)
{
    int settingsOpened = 0;
    int created = 0;
    VornAppMenuConfiguration config = configuration();
    config.onOpenSettings = [&] { ++settingsOpened; };
    config.fileMenuItems = {VornMenuElement::item([] { return std::string("New Item"); }, "n", Qt::ControlModifier,
                                                  [&] { ++created; })};
    // One title is a fixed string and the other a function, to show which of them follows the
    // language. A custom menu with no elements still gets its place.
    config.customMenus = {VornCustomMenu(std::string("Vault"), {VornMenuElement::divider()}),
                          VornCustomMenu([this] { return language == VornLanguage::tr ? std::string("Görünüm")
                                                                                        : std::string("View"); },
                                         {})};
    VornAppMenuController controller(config);
    std::vector<std::string> titles;
    for (QMenu* menu : controller.menus())
        titles.push_back(userText(menu->title()));
    // With a File menu given, it takes index 1 and Edit moves to 2. The custom menus keep their
    // given order and stand between Edit and Window.
    EXPECT_EQ(titles, (std::vector<std::string>{"VornKelo", "File", "Edit", "Vault", "View", "Window"}));

    QMenu* app = controller.menus()[0];
    EXPECT_EQ(shownEntries(controller, app).front(), "Settings…");
    QAction* settings = app->actions().front();
    EXPECT_EQ(settings->shortcut(), QKeySequence("Ctrl+,"));
    // Goes through the signal of the QAction, so this also proves that the action is connected to
    // the controller.
    settings->trigger();
    EXPECT_EQ(settingsOpened, 1);
    controller.menus()[1]->actions().front()->trigger();
    EXPECT_EQ(created, 1);

    language = VornLanguage::tr;
    // Changing the member alone alters nothing on screen; each menu takes its new title and
    // entries from its own update.
    for (QMenu* menu : controller.menus())
        controller.menuNeedsUpdate(menu);
    titles.clear();
    for (QMenu* menu : controller.menus())
        titles.push_back(userText(menu->title()));
    // The application's name and a fixed custom title stay; the rest follows the language.
    EXPECT_EQ(titles, (std::vector<std::string>{"VornKelo", "Dosya", "Düzen", "Vault", "Görünüm", "Pencere"}));
    EXPECT_EQ(shownEntries(controller, app),
              (std::vector<std::string>{"Ayarlar…", "-", "Geri Bildirim & Fikir Gönder…", "-",
                                        "VornKelo Uygulamasından Çık"}));
    EXPECT_EQ(shownEntries(controller, controller.windowsMenu()).front(), "Küçült");
}

TEST_F(VornAppMenuControllerTest, EmptyCloseKeyLeavesTheItemWithoutShortcut)
{
    VornAppMenuConfiguration config = configuration();
    config.closeWindowKeyEquivalent = "";
    // The modifiers are set on purpose: with an empty key they must not produce a shortcut of
    // their own.
    config.closeWindowModifiers = Qt::ControlModifier | Qt::ShiftModifier;
    VornAppMenuController controller(config);
    EXPECT_TRUE(actionTitled(controller.windowsMenu(), "Close Window")->shortcut().isEmpty());
}

TEST_F(VornAppMenuControllerTest, ItemsReevaluateTheirTestsBeforeShowingAndBeforeRunning)
{
    bool enabled = false;
    bool hidden = false;
    bool dividerHidden = true;
    int runs = 0;
    VornMenuElement::Item item;
    item.title = [] { return std::string("Lock"); };
    item.keyEquivalent = "l";
    item.isEnabled = [&] { return enabled; };
    item.isHidden = [&] { return hidden; };
    item.action = [&] { ++runs; };
    VornMenuElement::Item editing;
    editing.title = [] { return std::string("Next"); };
    // Makes the entry unavailable while the focus probe reports a text field, which the end of
    // this test relies on.
    editing.skipWhenEditingText = true;
    editing.action = [&] { ++runs; };

    VornAppMenuConfiguration config = configuration();
    // The elements become actions 0 to 3: Lock, the conditional divider, the plain divider and
    // Next. Hiding only changes visibility, so Next stays at index 3 even when entries before it
    // are hidden.
    config.customMenus = {VornCustomMenu(std::string("Vault"),
                                         {VornMenuElement::item(item), VornMenuElement::divider([&] { return dividerHidden; }),
                                          VornMenuElement::divider(), VornMenuElement::item(editing)})};
    VornAppMenuController controller(config);
    bool textFocus = false;
    // Replaces the look at the real focus, so the test can switch text editing on and off without
    // a window or a text field.
    controller.setTextInputFocusProbe([&] { return textFocus; });
    QMenu* vault = controller.menus()[2];
    QAction* lock = vault->actions()[0];

    // Shows one divider because the conditional one is still hidden; further down both count as
    // visible, although they stand next to each other.
    EXPECT_EQ(shownEntries(controller, vault), (std::vector<std::string>{"Lock", "-", "Next"}));
    EXPECT_FALSE(lock->isEnabled());
    controller.handleMenuAction(lock); // a stale shortcut: checked again, refused
    EXPECT_EQ(runs, 0);

    enabled = true;
    dividerHidden = false;
    EXPECT_EQ(shownEntries(controller, vault), (std::vector<std::string>{"Lock", "-", "-", "Next"}));
    EXPECT_TRUE(lock->isEnabled());
    controller.handleMenuAction(lock);
    EXPECT_EQ(runs, 1);

    hidden = true;
    EXPECT_EQ(shownEntries(controller, vault), (std::vector<std::string>{"-", "-", "Next"}));
    // The enabled test still returns true here, so being hidden is enough to make an entry
    // invalid.
    EXPECT_FALSE(controller.validate(lock));

    textFocus = true;
    controller.menuNeedsUpdate(vault);
    EXPECT_FALSE(vault->actions()[3]->isEnabled());
    // Refused although it is called directly: the count stays at 1, the single run of Lock from
    // before.
    controller.handleMenuAction(vault->actions()[3]);
    EXPECT_EQ(runs, 1);
}

TEST_F(VornAppMenuControllerTest, EditOverridesApplyOnlyWithoutTextFocus)
{
    int undos = 0;
    int duplicates = 0;
    bool canUndo = false;
    VornEditMenuOverrides overrides;
    overrides.undo = [&] { ++undos; };
    overrides.canUndo = [&] { return canUndo; };
    overrides.duplicate = [&] { ++duplicates; };
    VornAppMenuConfiguration config = configuration();
    // Redo, cut, copy and paste have no override and are listed all the same, whereas Duplicate
    // appears only because one is given; the default Edit menu does not have it.
    config.editOverrides = overrides;
    VornAppMenuController controller(config);
    bool textFocus = false;
    controller.setTextInputFocusProbe([&] { return textFocus; });
    QMenu* edit = controller.menus()[1];
    EXPECT_EQ(shownEntries(controller, edit),
              (std::vector<std::string>{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Duplicate", "Select All"}));
    QAction* undo = edit->actions()[0];

    EXPECT_FALSE(undo->isEnabled());
    // The override is not called while canUndo returns false, even when the disabled state of the
    // action is bypassed.
    controller.handleMenuAction(undo);
    EXPECT_EQ(undos, 0);
    canUndo = true;
    // The action keeps its old enabled state until the menu is updated; changing canUndo has no
    // effect on it by itself.
    controller.menuNeedsUpdate(edit);
    EXPECT_TRUE(undo->isEnabled());
    controller.handleMenuAction(undo);
    EXPECT_EQ(undos, 1);

    // With a text field focused, Undo belongs to the field whatever canUndo says.
    canUndo = false;
    textFocus = true;
    controller.menuNeedsUpdate(edit);
    EXPECT_TRUE(undo->isEnabled());
    controller.handleMenuAction(undo);
    // Still 1 from the earlier run: with the focus in a text field the override for Undo is not
    // called.
    EXPECT_EQ(undos, 1);
    controller.handleMenuAction(actionTitled(edit, "Duplicate"));
    // Unlike Undo, Duplicate runs its override even while a text field has the focus.
    EXPECT_EQ(duplicates, 1);
}

TEST_F(VornAppMenuControllerTest, DynamicSubmenusAreRebuiltOnEveryOpeningAndDropOldBindings)
{
    int calls = 0;
    std::vector<std::string> names = {"alpha", "beta"};
    std::vector<std::string> chosen;
    // Counts its calls, so the test can tell exactly when the submenu is built. Each entry copies
    // its name, because the list it comes from is replaced before the entry is triggered.
    auto items = [&] {
        ++calls;
        std::vector<VornMenuElement> entries;
        for (const std::string& name : names)
            entries.push_back(VornMenuElement::item([name] { return name; }, "", Qt::ControlModifier,
                                                    [&chosen, name] { chosen.push_back(name); }));
        return entries;
    };
    VornAppMenuConfiguration config = configuration();
    config.customMenus = {VornCustomMenu(std::string("Vault"),
                                         {VornMenuElement::submenu([] { return std::string("Recent"); }, items)})};
    VornAppMenuController controller(config);
    QMenu* recent = controller.menus()[2]->actions()[0]->menu();
    ASSERT_NE(recent, nullptr);
    // Building the controller already asks for the items once, before the submenu is opened.
    EXPECT_EQ(calls, 1);
    const std::size_t withTwo = controller.bindingCount();

    names = {"gamma"};
    EXPECT_EQ(shownEntries(controller, recent), (std::vector<std::string>{"gamma"}));
    EXPECT_EQ(calls, 2);
    // The two old bindings are dropped and one is added, so the count falls by exactly one. If the
    // old ones stayed, it would rise with each opening.
    EXPECT_EQ(controller.bindingCount(), withTwo - 1);
    recent->actions()[0]->trigger();
    EXPECT_EQ(chosen, (std::vector<std::string>{"gamma"}));
    // QMenu emits this signal just before it appears. The third call shows that a real opening
    // rebuilds the submenu without an explicit menuNeedsUpdate.
    emit recent->aboutToShow();
    EXPECT_EQ(calls, 3);
}

TEST_F(VornAppMenuControllerTest, LanguageSubmenuMarksTheSystemEntryOrTheShownLanguage)
{
    // The first entry matches no language, so the search has to go on to the second, which gives
    // German.
    qputenv("LANGUAGE", "xx:de_DE");
    std::vector<VornLanguage> selected;
    VornLanguage shown = VornLanguage::en;
    const VornMenuElement element =
        VornMenuElement::languageSubmenu([&] { return shown; }, [&](VornLanguage language) {
            selected.push_back(language);
            VornLanguages::setCurrent(language); // what an application does with the choice
        });
    const auto* submenu = element.asSubmenu();
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(submenu->title(), "Language");

    auto checkedTitles = [&] {
        std::vector<std::string> marked;
        for (const VornMenuElement& entry : submenu->items()) {
            // Searching backwards from position 0 can only match at the start, so this is a test
            // for the prefix.
            if (const auto* item = entry.asItem(); item != nullptr && item->title().rfind("\u2713 ", 0) == 0)
                marked.push_back(item->title());
        }
        return marked;
    };
    // Nothing stored: the system entry carries the mark, naming the system's language in its own name.
    EXPECT_EQ(checkedTitles(), (std::vector<std::string>{"\u2713 System Language (Deutsch)"}));
    const auto entries = submenu->items();
    // The system entry and the divider come before the languages, hence the 2.
    ASSERT_EQ(entries.size(), 2 + vornLanguageCount);
    EXPECT_NE(entries[1].asDivider(), nullptr);

    // Ends the following of the system, so the mark has to leave the first entry. Stored and shown
    // language differ on purpose: Turkish is stored, French is shown.
    VornLanguages::setCurrent(VornLanguage::tr);
    shown = VornLanguage::fr; // the mark follows what is shown, not what is stored
    EXPECT_EQ(checkedTitles().size(), 1U);
    EXPECT_EQ(checkedTitles().front(), "\u2713 " + displayName(VornLanguage::fr));

    // Choosing the system entry keeps "system" stored although onSelect stores the language it gets.
    submenu->items().front().asItem()->action();
    // The handler gets the resolved system language, not a special value for "system". It passes
    // German to setCurrent, and yet the system must still be followed afterwards.
    EXPECT_EQ(selected, (std::vector<VornLanguage>{VornLanguage::de}));
    EXPECT_TRUE(VornLanguages::isFollowingSystem());

    qputenv("LANGUAGE", "xx");
    // These variables can name a language too. Unless they are cleared, the locale of the machine
    // could take the place of the English fallback.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qunsetenv("LANG");
    shown = VornLanguage::tr;
    EXPECT_EQ(submenu->title(), "Dil");
    // The mark is on the system entry again because the choice above is still in force, even
    // though Turkish is now the shown language.
    EXPECT_EQ(submenu->items().front().asItem()->title(), "\u2713 Sistem Dili (English)");
    qunsetenv("LANGUAGE");
}

TEST_F(VornAppMenuControllerTest, LauncherKeepsTheControllerForTheProcess)
{
    EXPECT_EQ(VornAppKitLauncher::menuController(), nullptr);
    auto delegate = std::make_unique<QObject>();
    // Kept for the comparison below, since the unique_ptr is empty once it has been moved into
    // install.
    QObject* delegatePointer = delegate.get();
    VornAppMenuController& controller = VornAppKitLauncher::install(std::move(delegate), configuration());
    EXPECT_EQ(VornAppKitLauncher::menuController(), &controller);
    EXPECT_EQ(VornAppKitLauncher::delegate(), delegatePointer);
    // An exit call has no effect before the event loop is running. The zero timer holds it back
    // until run() has started the loop, and the code 7 then comes back as the result of run().
    QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(VornAppKitLauncher::run(application(), std::make_unique<QObject>(), configuration()), 7);
    // The launcher gives up its controller when run() returns, so menuController() is of use only
    // until then.
    EXPECT_EQ(VornAppKitLauncher::menuController(), nullptr);
}

} // namespace

namespace {

TEST_F(VornAppMenuControllerTest, AmpersandsOfTitlesAreShownAndMarkNoMnemonic)
{
    VornAppMenuConfiguration config = configuration();
    // Covers a menu title, an item and a submenu, since each has to double the ampersand: "R&D" is
    // stored as "R&&D" so that Qt draws one and underlines no letter.
    config.customMenus = {VornCustomMenu(std::string("Keys & Codes"),
                                         {VornMenuElement::item([] { return std::string("Import & Export…"); }, "",
                                                                Qt::ControlModifier, [] {}),
                                          VornMenuElement::submenu([] { return std::string("R&D"); },
                                                                   [] { return std::vector<VornMenuElement>{}; })})};
    VornAppMenuController controller(config);
    QMenu* custom = controller.menus()[2];
    controller.menuNeedsUpdate(custom);
    EXPECT_EQ(custom->title(), QStringLiteral("Keys && Codes"));
    EXPECT_EQ(custom->actions()[0]->text(), QStringLiteral("Import && Export…"));
    EXPECT_EQ(custom->actions()[1]->text(), QStringLiteral("R&&D"));
    // Qt's own reading of the texts, as a menu draws them.
    EXPECT_EQ(custom->actions()[0]->iconText(), QStringLiteral("Import & Export…"));
    QAction* feedback = controller.menus()[0]->actions()[0];
    // The controller's own texts need the same doubling as those from the configuration.
    EXPECT_EQ(feedback->iconText(), QStringLiteral("Send Feedback & Ideas…"));
}

TEST_F(VornAppMenuControllerTest, FeedbackEntryIsEnabledOnlyWithAnActionAndRunsIt)
{
    {
        VornAppMenuController controller(configuration());
        QAction* feedback = actionTitled(controller.menus()[0], QStringLiteral("Send Feedback & Ideas…"));
        ASSERT_NE(feedback, nullptr);
        // The entry is in the menu even without an action, but it does not validate.
        EXPECT_FALSE(controller.validate(feedback));
    }
    int sent = 0;
    VornAppMenuConfiguration config = configuration();
    config.onSendFeedback = [&] { ++sent; };
    VornAppMenuController controller(config);
    QAction* feedback = actionTitled(controller.menus()[0], QStringLiteral("Send Feedback & Ideas…"));
    ASSERT_NE(feedback, nullptr);
    // The enabled state of the action is read next, and it is only brought up to date here.
    controller.menuNeedsUpdate(controller.menus()[0]);
    EXPECT_TRUE(feedback->isEnabled());
    controller.handleMenuAction(feedback);
    EXPECT_EQ(sent, 1);
}

} // namespace
