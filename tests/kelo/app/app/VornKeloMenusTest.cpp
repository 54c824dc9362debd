/*
 * Drives the application menu that VornKeloMain builds for a live delegate and checks what each
 * command does or refuses. The tests look up a QAction by its visible title, ask the menu
 * controller whether it is enabled, or run it and then look at the view model, the clipboard or a
 * window. The menu configuration is built from the delegate, so the delegate has to exist before
 * the controller and outlive it. Vault lock state, selection, list filter, language and text focus
 * are the inputs that the tests vary.
 */
#include "KeloShellTestSupport.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

#include "kelo/app/app/QuickSearchHUDController.h"
#include "kelo/app/app/VornKeloMain.h"
#include "vornkit/desktop/menu/VornAppMenuController.h"

namespace {

// Records the pages the studio hands to the browser; `works` false stands for a desktop without one.
class MenuRecordingOpener final : public VornURLOpener {
public:
    std::vector<std::string> opened;
    bool works = true;

protected:
    bool openChecked(const std::string& url) override
    {
        // Recorded before the result is known, so a refused attempt counts as well.
        opened.push_back(url);
        return works;
    }
};

class VornKeloMenusTest : public KeloShellFixture {
protected:
    void SetUp() override
    {
        KeloShellFixture::SetUp();
        makeDelegate().applicationDidFinishLaunching();
        // Comes after the launch step, because the configuration is built from the delegate that
        // makeDelegate() has just set up.
        menus = std::make_unique<VornAppMenuController>(VornKeloMain::menuConfiguration(*delegate));
        // The probe reads the field at each call, so a test only flips textFocused and need not
        // install a new probe.
        menus->setTextInputFocusProbe([this] { return textFocused; });
    }

    void TearDown() override
    {
        // The controller goes first, while the delegate its configuration was built from is still
        // there.
        menus.reset();
        KeloShellFixture::TearDown();
    }

    // Finds the first action with this title. Qt reads a single & in an action's text as a
    // mnemonic mark, so a literal one is stored doubled: "Password & Passphrase Generator" is
    // compared as "Password && Passphrase Generator". A title that is not found fails the test and
    // gives null.
    QAction* action(const QString& title)
    {
        for (QMenu* menu : menus->menus()) {
            // Lets the controller bring the menu up to date before its titles are read; a test may
            // have changed the language since the menus were made.
            menus->menuNeedsUpdate(menu);
            for (QAction* candidate : menu->actions())
                if (candidate->text() == QString(title).replace(u'&', QStringLiteral("&&")))
                    return candidate;
        }
        ADD_FAILURE() << "no menu item " << title.toStdString();
        return nullptr;
    }

    // A missing title also gives false, but action() has already recorded a failure, so a misspelt
    // title cannot slip through an EXPECT_FALSE.
    bool enabled(const char* title)
    {
        QAction* found = action(QString::fromUtf8(title));
        return found != nullptr && menus->validate(found);
    }

    std::unique_ptr<VornAppMenuController> menus;
    bool textFocused = false;
};

// The titles must match the English menu character for character, including the single-character
// ellipsis.
const char* const itemsNeedingUnlock[] = {
    "New Secret Item…", "Import / Export…", "Export Encrypted Backup…", "Find in Vault",
    "Edit Selected Item", "Copy Selected Secret (Concealed)", "Move Selected to Trash", "Lock Vault Now",
    "Didezoriro Security Audit", "Password & Passphrase Generator", "SSH Agent & Secret Env Runner"};
const char* const itemsAlwaysOn[] = {"New Vault File (.vornvault)…", "Open Vault File (.vornvault)…",
                                     "Open VornKelo Studio", "Quick Search Spotlight (Shift+Ctrl+Alt+P)",
                                     "Clear Protected Clipboard"};

TEST_F(VornKeloMenusTest, LockedVaultDisablesTheVaultCommands)
{
    for (const char* title : itemsNeedingUnlock) {
        SCOPED_TRACE(title);
        EXPECT_FALSE(enabled(title));
    }
    for (const char* title : itemsAlwaysOn) {
        SCOPED_TRACE(title);
        EXPECT_TRUE(enabled(title));
    }
}

TEST_F(VornKeloMenusTest, SelectionDecidesTheItemCommands)
{
    createAndUnlock();
    EXPECT_TRUE(enabled("Lock Vault Now"));
    // Unlocking is not enough for this command: nothing is selected yet.
    EXPECT_FALSE(enabled("Copy Selected Secret (Concealed)"));
    const VaultItem item = addLogin("mail");
    vm().items().setSelectedItemID(item.id);
    EXPECT_TRUE(enabled("Edit Selected Item"));
    EXPECT_TRUE(enabled("Move Selected to Trash"));
    // The shortcut of this command is Ctrl+Backspace, which deletes a word in a text field, so the
    // command has to give way while the user is typing.
    textFocused = true;
    EXPECT_FALSE(enabled("Move Selected to Trash"));
    textFocused = false;

    vm().items().moveToTrash(item);
    vm().items().setDestination(KeloSidebarDestination::trash());
    // Selected anew, so the checks below do not depend on the selection surviving the move and the
    // change of list. A trashed item can still be copied, but not edited or trashed again.
    vm().items().setSelectedItemID(item.id);
    EXPECT_FALSE(enabled("Edit Selected Item"));
    EXPECT_FALSE(enabled("Move Selected to Trash"));
    EXPECT_TRUE(enabled("Copy Selected Secret (Concealed)"));
}

// The commands act on the item the list shows: an item a search hides (kept selected, as after an edit that no
// longer matches) is neither edited nor copied.
TEST_F(VornKeloMenusTest, ItemCommandsIgnoreAnItemTheListHides)
{
    createAndUnlock();
    const VaultItem mail = addLogin("mail");
    addLogin("bank");
    vm().items().setSearchQuery("bank");
    vm().items().setSelectedItemID(mail.id);
    for (const char* title : {"Edit Selected Item", "Copy Selected Secret (Concealed)", "Move Selected to Trash"}) {
        SCOPED_TRACE(title);
        EXPECT_FALSE(enabled(title));
    }
    // Runs the handlers although validate() has just said no: the commands must refuse by
    // themselves, too.
    menus->handleMenuAction(action(QStringLiteral("Copy Selected Secret (Concealed)")));
    menus->handleMenuAction(action(QStringLiteral("Edit Selected Item")));
    EXPECT_EQ(clipboard->text(), "");
    EXPECT_FALSE(vm().editorSheet().showItemEditorSheet());

    // The selection was not touched in between, so it was the filter alone that disabled the
    // command.
    vm().items().setSearchQuery("mail");
    EXPECT_TRUE(enabled("Edit Selected Item"));
}

TEST_F(VornKeloMenusTest, ShortcutsUseCtrlForCommandAndAltForOption)
{
    struct Case {
        const char* title;
        const char* keys;
    };
    const Case cases[] = {
        {"New Secret Item…", "Ctrl+N"},
        {"New Vault File (.vornvault)…", "Ctrl+Shift+N"},
        {"Quick Search Spotlight (Shift+Ctrl+Alt+P)", "Ctrl+K"},
        {"Clear Protected Clipboard", "Ctrl+Shift+K"},
        {"Move Selected to Trash", "Ctrl+Backspace"},
        {"Didezoriro Security Audit", "Ctrl+Alt+1"},
        {"Lock Vault Now", "Ctrl+L"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QAction* found = action(QString::fromUtf8(c.title));
        // Stops the test here, since the next line dereferences the pointer.
        ASSERT_NE(found, nullptr);
        // Compares the real key binding. The keys in the Quick Search title are only part of its
        // text; the action itself is bound to Ctrl+K.
        EXPECT_EQ(found->shortcut(), QKeySequence(QString::fromUtf8(c.keys)));
    }
}

TEST_F(VornKeloMenusTest, LockedNewItemOnlyBringsTheStudioForward)
{
    // Closed first, so that a visible window afterwards can only come from the action.
    delegate->studioWindowController()->window()->close();
    // The action itself, as a stale key event could reach it while the vault is locked.
    const std::vector<VornMenuElement> file = VornKeloMain::fileMenuItems(*delegate);
    // The entry is taken by position: putting another element first in the file menu would make
    // this test run the wrong one.
    ASSERT_NE(file[0].asItem(), nullptr);
    file[0].asItem()->action();
    EXPECT_TRUE(delegate->studioWindowController()->window()->isVisible());
    EXPECT_FALSE(vm().editorSheet().showItemEditorSheet());
}

TEST_F(VornKeloMenusTest, MenuActionsReachTheViewModel)
{
    createAndUnlock();
    const VaultItem item = addLogin("mail");
    vm().items().setSelectedItemID(item.id);
    menus->handleMenuAction(action(QStringLiteral("Copy Selected Secret (Concealed)")));
    EXPECT_EQ(clipboard->text(), "pw-mail");
    menus->handleMenuAction(action(QStringLiteral("Password & Passphrase Generator")));
    EXPECT_EQ(vm().items().destination(), KeloSidebarDestination::generator());
    menus->handleMenuAction(action(QStringLiteral("Quick Search Spotlight (Shift+Ctrl+Alt+P)")));
    EXPECT_TRUE(delegate->quickSearchController()->isVisible());
    // Comes last, because copying and the generator need an unlocked vault.
    menus->handleMenuAction(action(QStringLiteral("Lock Vault Now")));
    // Saves still on their way: the lock first looks whether the file takes them.
    EXPECT_TRUE(waitUntil([&] { return !vm().session().isUnlocked(); }));
}

TEST_F(VornKeloMenusTest, TitlesFollowTheLanguage)
{
    // The menus were built in SetUp under the earlier language and are not rebuilt here.
    vm().settingsAndLinks().setLanguage(VornLanguage::tr);
    EXPECT_NE(action(QStringLiteral("Kasayı Şimdi Kilitle")), nullptr);
    EXPECT_NE(action(QStringLiteral("Yeni Sır Öğesi…")), nullptr);
}

// The application menu's feedback entry opens the web feedback page for this app, as a feature idea, in the
// studio's language; a desktop without a browser gets the studio's error toast.
TEST_F(VornKeloMenusTest, SendFeedbackOpensTheFeedbackPageOrSaysWhyNot)
{
    auto opener = std::make_shared<MenuRecordingOpener>();
    // The fixture's delegate already exists, so it is replaced: controller first, then delegate,
    // and the new opener is in place before makeDelegate() runs again.
    menus.reset();
    delegate.reset();
    urlOpener = opener;
    makeDelegate().applicationDidFinishLaunching();
    menus = std::make_unique<VornAppMenuController>(VornKeloMain::menuConfiguration(*delegate));
    vm().settingsAndLinks().setLanguage(VornLanguage::tr);

    QAction* feedback = action(QStringLiteral("Geri Bildirim & Fikir Gönder…"));
    ASSERT_NE(feedback, nullptr);
    EXPECT_TRUE(menus->validate(feedback));
    // Qt derives the icon text by removing mnemonic marks, so the & survives here only if the
    // action's text holds it doubled.
    EXPECT_EQ(feedback->iconText(), QStringLiteral("Geri Bildirim & Fikir Gönder…"));
    menus->handleMenuAction(feedback);
    ASSERT_EQ(opener->opened.size(), 1U);
    const std::string& url = opener->opened.front();
    // Only the parts that matter are looked for, so the host and the version number can change
    // freely.
    EXPECT_NE(url.find("/tr/geri-bildirim"), std::string::npos) << url;
    EXPECT_NE(url.find("type=feature"), std::string::npos) << url;
    EXPECT_NE(url.find("app=vornkelo"), std::string::npos) << url;
    EXPECT_NE(url.find("version="), std::string::npos) << url;
    EXPECT_FALSE(vm().context().toastIsError());

    opener->works = false;
    menus->handleMenuAction(feedback);
    // The count goes from one to two: the failed attempt did reach the opener.
    EXPECT_EQ(opener->opened.size(), 2U);
    ASSERT_TRUE(vm().context().toastMessage().has_value());
    EXPECT_TRUE(vm().context().toastIsError());
}

} // namespace
