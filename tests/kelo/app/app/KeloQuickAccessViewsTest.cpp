/*
 * Drives the quick-search panel, the tray popover and the tray menu of a launched app delegate,
 * then reads back widgets, clipboard and session. The fixture launches the app before the test
 * body, with the vault still locked; tests that need items call createAndUnlock first and add them
 * afterwards. Input goes in as key events, menu triggers or changes to the view models, and the
 * views are expected to follow. The current language outlives a single test, so several tests set
 * English again at their end.
 */
#include "KeloShellTestSupport.h"

#include <utility>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "kelo/app/app/MenuBarKeloController.h"
#include "kelo/app/app/MenuBarKeloPopoverView.h"
#include "kelo/app/app/QuickSearchHUDController.h"
#include "kelo/app/app/QuickSearchHUDView.h"
#include "kelo/app/viewmodels/KeloStudioUnlockMethods.h"

namespace {

class KeloQuickAccessViewsTest : public KeloShellFixture {
protected:
    void SetUp() override
    {
        KeloShellFixture::SetUp();
        makeDelegate().applicationDidFinishLaunching();
    }

    // This toggles, so call it only while the panel is hidden; a second call would close it. Tests
    // that reopen the panel take the returned reference anew.
    QuickSearchHUDView& openQuickSearch()
    {
        delegate->toggleQuickSearch();
        QuickSearchHUDView* view = delegate->quickSearchController()->view();
        EXPECT_NE(view, nullptr);
        return *view;
    }

    // sendEvent delivers straight to the widget and returns once the press is handled, so neither
    // keyboard focus nor an event loop is needed. What the key sets off may still finish later, as
    // an unlock does.
    static void key(QWidget* target, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, code, modifiers);
        QCoreApplication::sendEvent(target, &press);
    }

    // The three differ on purpose: GitHub has a username and a code, the Postgres item a username
    // but no code, and Stripe neither.
    void addDemoItems()
    {
        addLogin("GitHub", "ada@example.com", "otpauth://totp/GitHub:ada?secret=JBFHX9CSUMMI2IFV&issuer=GitHub");
        addLogin("Production Postgres with a very long title that cannot fit on one row of the panel", "postgres");
        addLogin("Stripe API", "");
    }
};

TEST_F(KeloQuickAccessViewsTest, LockedPanelUnlocksAndClearsThePassword)
{
    createAndUnlock();
    // Creating the vault first and then locking it gives the panel a real password to accept or
    // refuse.
    vm().session().lockVault(std::string("test"));
    QuickSearchHUDView& view = openQuickSearch();
    VornQtTestSupport::shot(view, "quick-search-locked", 600);
    view.passwordField()->setText(QStringLiteral("wrong"));
    key(view.passwordField(), Qt::Key_Return);
    // Checked before waiting: the field is emptied as soon as Return is handled, not when the
    // unlock has failed.
    EXPECT_TRUE(view.passwordField()->text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !vm().session().isUnlocking(); }));
    EXPECT_TRUE(vm().session().lockErrorMessage().has_value());
    view.passwordField()->setText(QStringLiteral("correct horse"));
    key(view.passwordField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return vm().session().isUnlocked(); }));
    // isVisibleTo asks whether the field would show if the panel did, so the check does not depend
    // on the panel being on screen.
    EXPECT_TRUE(view.queryField()->isVisibleTo(&view));
}

TEST_F(KeloQuickAccessViewsTest, ArrowsWrapAndReturnCopiesByModifier)
{
    createAndUnlock();
    addDemoItems();
    QuickSearchHUDView& view = openQuickSearch();
    ASSERT_EQ(view.results().size(), 3u);
    VornQtTestSupport::shot(view, "quick-search-results", 600);
    // From row 0 of three, Up wraps to index 2, and Down from there wraps back to 0.
    key(view.queryField(), Qt::Key_Up);
    EXPECT_EQ(view.selectedIndex(), 2);
    key(view.queryField(), Qt::Key_Down);
    EXPECT_EQ(view.selectedIndex(), 0);

    view.setQuery(QStringLiteral("github"));
    ASSERT_EQ(view.results().size(), 1u);
    key(view.queryField(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(clipboard->text(), "ada@example.com");
    // Copying closes the panel, which is why it is opened again for the next modifier and must
    // then start with an empty query.
    EXPECT_FALSE(delegate->quickSearchController()->isVisible());

    QuickSearchHUDView& again = openQuickSearch();
    EXPECT_TRUE(again.queryField()->text().isEmpty());
    again.setQuery(QStringLiteral("github"));
    key(again.queryField(), Qt::Key_Return, Qt::AltModifier);
    // The code changes with time, so only its six-digit length can be compared.
    EXPECT_EQ(clipboard->text().size(), 6u);

    QuickSearchHUDView& third = openQuickSearch();
    third.setQuery(QStringLiteral("stripe"));
    key(third.queryField(), Qt::Key_Return);
    EXPECT_EQ(clipboard->text(), "pw-Stripe API");
}

TEST_F(KeloQuickAccessViewsTest, CtrlOOpensTheItemInTheStudio)
{
    createAndUnlock();
    addDemoItems();
    // With the studio window closed beforehand, finding it visible at the end shows that Ctrl+O
    // brought it back.
    delegate->studioWindowController()->window()->close();
    QuickSearchHUDView& view = openQuickSearch();
    view.setQuery(QStringLiteral("nothing matches this"));
    // With no row to open, the view reports the key as not handled.
    EXPECT_FALSE(view.handleKey(Qt::Key_O, Qt::ControlModifier, QStringLiteral("o")));
    view.setQuery(QStringLiteral("stripe"));
    key(view.queryField(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(vm().items().selectedItemID(), view.results().front().id);
    EXPECT_FALSE(delegate->quickSearchController()->isVisible());
    EXPECT_TRUE(delegate->studioWindowController()->window()->isVisible());
}

TEST_F(KeloQuickAccessViewsTest, EscapeHidesInEitherState)
{
    QuickSearchHUDView& view = openQuickSearch();
    key(view.passwordField(), Qt::Key_Escape);
    EXPECT_FALSE(delegate->quickSearchController()->isVisible());
}

TEST_F(KeloQuickAccessViewsTest, PopoverFollowsTheLockState)
{
    MenuBarKeloController& tray = *delegate->menuBarController();
    tray.showPopover();
    MenuBarKeloPopoverView* view = tray.popoverView();
    ASSERT_NE(view, nullptr);
    VornQtTestSupport::shot(*view, "popover-locked", 340);
    tray.closePopover();

    createAndUnlock();
    addDemoItems();
    tray.showPopover();
    view = tray.popoverView();
    ASSERT_NE(view, nullptr);
    // Without a query, the live codes of the favourites.
    ASSERT_FALSE(vm().items().favoriteTOTPItems().empty());
    // The expected count is taken from the model and capped at four, the same limit
    // popoverFavourites is tested for.
    EXPECT_EQ(view->listedRowCount(),
              static_cast<int>(std::min<std::size_t>(4, vm().items().favoriteTOTPItems().size())));
    VornQtTestSupport::shot(*view, "popover-codes", 340);
    view->searchField()->setText(QStringLiteral("a"));
    // The title "GitHub" has no "a", so three rows also show that the search reads more than
    // titles.
    EXPECT_EQ(view->listedRowCount(), 3);
    VornQtTestSupport::shot(*view, "popover-search", 340);
    view->searchField()->setText(QStringLiteral("stripe"));
    key(view->searchField(), Qt::Key_Return);
    EXPECT_EQ(clipboard->text(), "pw-Stripe API");

    vm().settingsAndLinks().setLanguage(VornLanguage::tr);
    tray.closePopover();
    tray.showPopover();
    VornQtTestSupport::shot(*tray.popoverView(), "popover-turkish", 340);
}

// Both locked panels offer the fingerprint only while it is available, enrolled for this vault and switched on,
// and follow each of the three as it changes.
TEST_F(KeloQuickAccessViewsTest, LockedPanelsOfferTheFingerprintOnlyWhileAllThreeHold)
{
    MenuBarKeloController& tray = *delegate->menuBarController();
    tray.showPopover();
    ASSERT_NE(tray.popoverView(), nullptr);
    QuickSearchHUDView& search = openQuickSearch();
    const QString name = QStringLiteral("Unlock with fingerprint");
    // Looks the button up by its English accessible name, so this test has to stay in English.
    // isHidden tells whether the button itself was hidden, whatever the state of its panel;
    // isVisible would also be false when the panel is closed. A missing button is recorded as a
    // failure rather than passing for one that is not offered.
    const auto offered = [&](QWidget* panel) {
        for (QPushButton* button : panel->findChildren<QPushButton*>()) {
            if (button->accessibleName() == name) {
                return !button->isHidden();
            }
        }
        ADD_FAILURE() << "no fingerprint button";
        return false;
    };
    const auto both = [&] { return std::pair(offered(tray.popoverView()), offered(&search)); };
    // The settings are replaced as a whole, so the current ones are copied first and the other
    // fields keep their values.
    const auto withTouchID = [&](bool on) {
        KeloSettings settings = vm().settingsAndLinks().settings();
        settings.enableTouchID = on;
        vm().settingsAndLinks().setSettings(settings);
    };
    withTouchID(true);
    vm().session().unlockMethods().setTouchIDAvailable(false);
    vm().session().unlockMethods().setTouchIDEnrolledForVault(true);
    EXPECT_EQ(both(), std::pair(false, false));
    vm().session().unlockMethods().setTouchIDAvailable(true);
    EXPECT_EQ(both(), std::pair(true, true));
    withTouchID(false);
    EXPECT_EQ(both(), std::pair(false, false));
    withTouchID(true);
    // The setting is switched back on before the enrolment goes, so that enrolment is the one
    // condition missing in the next check.
    vm().session().unlockMethods().setTouchIDEnrolledForVault(false);
    EXPECT_EQ(both(), std::pair(false, false));
    vm().session().unlockMethods().setTouchIDEnrolledForVault(true);
    EXPECT_EQ(both(), std::pair(true, true));
}

TEST_F(KeloQuickAccessViewsTest, TrayMenuAndTooltipFollowTheState)
{
    MenuBarKeloController& tray = *delegate->menuBarController();
    EXPECT_EQ(tray.toolTip(), QStringLiteral("VornKelo · Locked (AES-256-GCM)"));
    tray.rebuildContextMenu();
    // Separators are written as "-" so that their position is compared along with the texts. The
    // doubled "&&" in the expected list is Qt's escape for a plain ampersand, and text() returns
    // it as stored.
    const auto titles = [&] {
        QStringList list;
        for (QAction* action : tray.contextMenu()->actions())
            list.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    };
    EXPECT_EQ(titles(), (QStringList {QStringLiteral("Quick Search Spotlight (Shift+Ctrl+Alt+P)"),
                                      QStringLiteral("Generate Strong Password && Copy"), QStringLiteral("-"),
                                      QStringLiteral("Open VornKelo Studio"), QStringLiteral("Quit VornKelo")}));
    QSystemTrayIcon* icon = tray.trayIcon();
    ASSERT_NE(icon, nullptr);
    // The cache key identifies the icon's contents: a different key shows that unlocking replaced
    // the icon, and the same key after the edit further down shows it was left alone.
    const qint64 lockedIcon = icon->icon().cacheKey();
    createAndUnlock();
    const qint64 unlockedIcon = icon->icon().cacheKey();
    EXPECT_NE(unlockedIcon, lockedIcon);
    const VaultItem gone = addLogin("gone");
    VaultItem kept = addLogin("kept");
    vm().items().moveToTrash(gone);
    // The count includes trash: two logins were added and one of them moved there, yet the tooltip
    // still says 2.
    EXPECT_EQ(tray.toolTip(), QStringLiteral("VornKelo · Unlocked · 2 items"));
    EXPECT_EQ(icon->toolTip(), tray.toolTip());
    // An edit changes neither the lock nor the count: the tray is not told anything.
    kept.notes = "edited";
    vm().items().upsertItem(kept);
    EXPECT_EQ(icon->icon().cacheKey(), unlockedIcon);
    EXPECT_EQ(icon->toolTip(), tray.toolTip());
    tray.rebuildContextMenu();
    // Unlocking takes the menu from five entries to seven. Index 3, where the studio entry stands
    // while locked, becomes the lock command that is triggered below.
    EXPECT_EQ(titles().size(), 7);
    tray.menuQuickGenerate();
    EXPECT_EQ(clipboard->text().size(), 22u);
    tray.contextMenu()->actions()[3]->trigger();
    // Saves still on their way: the lock first looks whether the file takes them.
    EXPECT_TRUE(waitUntil([&] { return !vm().session().isUnlocked(); }));
}

// A change of language reaches the tray's menu at once (a tray shown through the session bus never asks the menu
// to show before it is opened there), the lock's entry follows the lock, and Qt's own texts (the file dialog's
// overwrite question) come from the toolkit's Turkish catalog.
TEST_F(KeloQuickAccessViewsTest, TrayMenuAndQtsOwnTextsFollowTheLanguageAtOnce)
{
    MenuBarKeloController& tray = *delegate->menuBarController();
    // Reads the menu without calling rebuildContextMenu, so a menu that did not follow the change
    // by itself would fail here.
    const auto first = [&] { return tray.contextMenu()->actions().front()->text(); };
    // This must match Qt's own source text to the letter, because that text is the lookup key.
    // When no translation is loaded, translate returns the key itself, which is what the English
    // checks rely on.
    const char* overwrite = "%1 already exists.\nDo you want to replace it?";
    EXPECT_EQ(first(), QStringLiteral("Quick Search Spotlight (Shift+Ctrl+Alt+P)"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", overwrite), QString::fromUtf8(overwrite));

    vm().settingsAndLinks().setLanguage(VornLanguage::tr);
    EXPECT_EQ(first(), QStringLiteral("Hızlı Arama Spotlight (Shift+Ctrl+Alt+P)"));
    const QString question = QCoreApplication::translate("QFileDialog", overwrite);
    EXPECT_NE(question, QString::fromUtf8(overwrite));
    // The Turkish wording belongs to Qt's catalog, so the test asks only that it differs and keeps
    // the %1 where the file name goes.
    EXPECT_TRUE(question.contains(QStringLiteral("%1"))) << question.toStdString();

    createAndUnlock();
    EXPECT_EQ(tray.contextMenu()->actions().size(), 7);
    EXPECT_EQ(tray.contextMenu()->actions()[3]->text(), QStringLiteral("Kasayı Şimdi Kilitle"));
    vm().settingsAndLinks().setLanguage(VornLanguage::en);
    EXPECT_EQ(tray.contextMenu()->actions()[3]->text(), QStringLiteral("Lock Vault Now"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", overwrite), QString::fromUtf8(overwrite));
    vm().session().lockVault(std::string("test"));
    EXPECT_EQ(tray.contextMenu()->actions().size(), 5);
    VornLanguages::setCurrent(VornLanguage::en);
}

// The quick-search rows' "User" button and their three copy tooltips are the same English words in every
// language; the "Copy" button and the .env subtitle's word follow the language, and "keys" is one word for every
// count.
TEST_F(KeloQuickAccessViewsTest, QuickSearchRowsKeepTheirEnglishUserButtonAndTooltips)
{
    createAndUnlock();
    // Having both a code and a username, this login gives all three copy tooltips a row to appear
    // on.
    addLogin("GitHub", "ada@example.com", "otpauth://totp/GitHub:ada?secret=JBFHX9CSUMMI2IFV&issuer=GitHub");
    const auto bundle = [&](const char* title, std::initializer_list<const char*> keys) {
        VaultItem env;
        env.id = VornUUID::random();
        env.kind = VaultItemKind::envSecret;
        env.title = title;
        for (const char* key : keys)
            env.envEntries.push_back(EnvEntry{VornUUID::random(), key, "v", false, ""});
        vm().items().upsertItem(env);
    };
    // Five keys and one key, to show that the word stays the same for both: "5 keys" and "1 keys".
    bundle("Deploy env", {"A", "B", "C", "D", "E"});
    bundle("Single env", {"A"});
    const QStringList englishTips = {QStringLiteral("Copy 2FA TOTP (Alt+↩)"), QStringLiteral("Copy Username (Shift+↩)"),
                                     QStringLiteral("Copy Secret Concealed (↩)")};
    const struct {
        VornLanguage language;
        QString copy;
        QStringList subtitles;
    } cases[] = {
        {VornLanguage::en, QStringLiteral("Copy"), {QStringLiteral("5 keys"), QStringLiteral("1 keys")}},
        {VornLanguage::tr, QStringLiteral("Kopyala"), {QStringLiteral("5 anahtar"), QStringLiteral("1 anahtar")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.language)));
        vm().settingsAndLinks().setLanguage(c.language);
        QuickSearchHUDView& view = openQuickSearch();
        QStringList buttons;
        QStringList tips;
        for (QPushButton* button : view.findChildren<QPushButton*>()) {
            buttons.push_back(button->text());
            // Several rows can carry the same tooltip, so repeats are dropped; both lists are
            // sorted afterwards so that the order of rows and buttons does not matter.
            if (!button->toolTip().isEmpty() && !tips.contains(button->toolTip()))
                tips.push_back(button->toolTip());
        }
        EXPECT_TRUE(buttons.contains(QStringLiteral("User"))) << buttons.join(u'|').toStdString();
        EXPECT_FALSE(buttons.contains(QStringLiteral("Kullanıcı"))) << buttons.join(u'|').toStdString();
        EXPECT_TRUE(buttons.contains(c.copy)) << buttons.join(u'|').toStdString();
        tips.sort();
        QStringList expectedTips = englishTips;
        expectedTips.sort();
        EXPECT_EQ(tips, expectedTips);
        QStringList labels;
        for (QLabel* label : view.findChildren<QLabel*>())
            labels.push_back(label->text());
        for (const QString& subtitle : c.subtitles)
            EXPECT_TRUE(labels.contains(subtitle)) << subtitle.toStdString() << " in " << labels.join(u'|').toStdString();
        VornQtTestSupport::shot(view, c.language == VornLanguage::en ? "quick-search-rows-en" : "quick-search-rows-tr",
                                600);
        // Closes the panel, so that the toggle in the next round opens it instead of hiding it.
        delegate->toggleQuickSearch();
    }
    // The loop ends in Turkish, and tests run later in the same process expect English.
    VornLanguages::setCurrent(VornLanguage::en);
}

// The tray's quit entry in Turkish takes the ablative "-dan" after the name's last vowel.
TEST_F(KeloQuickAccessViewsTest, TrayQuitEntrySaysQuitInTurkish)
{
    MenuBarKeloController& tray = *delegate->menuBarController();
    const auto quit = [&] { return tray.contextMenu()->actions().back()->text(); };
    EXPECT_EQ(quit(), QStringLiteral("Quit VornKelo"));
    vm().settingsAndLinks().setLanguage(VornLanguage::tr);
    EXPECT_EQ(quit(), QStringLiteral("VornKelo'dan Çık"));
    // Unlocking adds entries to the menu, but quit must remain the last one and keep its Turkish
    // text.
    createAndUnlock();
    EXPECT_EQ(quit(), QStringLiteral("VornKelo'dan Çık"));
    VornQtTestSupport::shot(*tray.contextMenu(), "tray-menu-tr", 320);
    VornLanguages::setCurrent(VornLanguage::en);
}

TEST_F(KeloQuickAccessViewsTest, PopoverSitsUnderTheIconOrAtThePointer)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(340, 450);
    // Centred under the icon, the popover would run past the right edge, so x is held at 1920 -
    // 340 = 1580. Its top sits 4 pixels below the icon: 24 + 4 = 28.
    EXPECT_EQ(MenuBarKeloController::popoverTopLeft(QRect(1800, 0, 24, 24), {}, screen, size), QPoint(1580, 28));
    // Below this icon there is no room, so the popover goes above it with the same gap: 1056 - 4 -
    // 450 = 602. QRect's centre rounds down to 1011, and 1011 - 170 = 841.
    EXPECT_EQ(MenuBarKeloController::popoverTopLeft(QRect(1000, 1056, 24, 24), {}, screen, size), QPoint(841, 602));
    // Without an icon rectangle the pointer is the top left corner; 900 + 450 would pass the
    // bottom, so y is pulled up to 1080 - 450 = 630.
    EXPECT_EQ(MenuBarKeloController::popoverTopLeft(std::nullopt, QPoint(100, 900), screen, size), QPoint(100, 630));
}

} // namespace
