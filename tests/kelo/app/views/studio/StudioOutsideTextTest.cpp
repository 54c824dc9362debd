/*
 * Feeds titles, names and paths that hold markup, control characters or direction overrides into
 * the studio's surfaces and checks that they appear as literal text. The free functions gather
 * what a widget tree would show, and holds() compares it with what is expected. Tests describe
 * surfaces in tables of callbacks, which run one after another so that each widget is built when
 * its turn comes. Free-standing widgets go through keep(), which holds them until the teardown.
 */
#include "KeloStudioScreenFixture.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <QComboBox>

#include "kelo/app/app/MenuBarKeloPopoverView.h"
#include "kelo/app/app/QuickSearchHUDView.h"
#include "kelo/app/views/browse/VaultBrowseLookClampedText.h"
#include "kelo/app/views/browse/VaultItemDetailHeaderCard.h"
#include "kelo/app/views/browse/VaultItemRowView.h"
#include "kelo/app/views/editor/VaultItemEditorSheet.h"
#include "kelo/app/views/kit/ClipboardShieldBannerOverlay.h"
#include "kelo/app/views/kit/KeloElidedLabel.h"
#include "kelo/app/views/studio/KeloSidebarView.h"
#include "kelo/app/views/studio/KeloUnlockedStudioView.h"
#include "kelo/app/views/studio/LockAndOnboardingView.h"
#include "kelo/app/views/studio/MainKeloStudioView.h"
#include "kelo/app/views/tools/DidezoriroAuditView.h"
#include "kelo/app/views/tools/EnvRunnerTabView.h"
#include "kelo/app/views/tools/SSHStudioTabView.h"
#include "vornkit/desktop/design/VornToastBanner.h"

namespace {

// Titles, names and paths come from imports, scanned codes and the file system: any of them may be markup.
const std::string hostileTitle = "<b>BOLD</b><img src=x>";
// A file name cannot hold "/", so its tags stay open; Qt still takes the text for rich text.
const std::string hostileFolder = "<h1>HEAD";
const std::string hostileFileName = "<b>BOLD<img src=x>.vornvault";

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Every tooltip under `root` as QToolTip shows it; none may hold an image. Actions count only where the code
// gave them a tooltip of their own (a recent vault's path): an action's default tooltip is its text.
std::vector<QString> shownToolTips(QWidget& root, const std::vector<QAction*>& actions)
{
    std::vector<QString> shown;
    // The image check sits in here, so it covers tooltips that no test names. It is a soft
    // expectation: one bad tooltip is reported and the rest are still gathered.
    const auto add = [&](const QString& toolTip) {
        if (toolTip.isEmpty()) {
            return;
        }
        const VornQtTestSupport::ShownToolTip tip = VornQtTestSupport::shownToolTip(toolTip);
        EXPECT_FALSE(tip.holdsImage) << toolTip.toStdString();
        shown.push_back(tip.text);
    };
    // findChildren leaves out the widget it is called on, so the root's own tooltip is added by
    // hand.
    add(root.toolTip());
    for (QWidget* child : root.findChildren<QWidget*>()) {
        add(child->toolTip());
    }
    for (QAction* action : actions) {
        add(action->toolTip());
    }
    return shown;
}

// Every text under `root` that shows as written: plain-text labels (whole or cut with "…") and the labels that
// draw their text themselves.
std::vector<QString> literalTexts(QWidget& root)
{
    std::vector<QString> texts;
    for (QLabel* label : root.findChildren<QLabel*>()) {
        // Under AutoText, Qt itself decides whether a text is markup. A label set to
        // <b>BOLD</b><img src=x> in that mode would be drawn as rich text, so it is left out here
        // and the caller's search for the literal title fails, as it should.
        if (label->textFormat() == Qt::PlainText ||
            (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()))) {
            texts.push_back(label->text());
        }
    }
    // The elided label has no meta-object of its own, so findChildren cannot tell it apart.
    for (QWidget* child : root.findChildren<QWidget*>()) {
        if (const auto* label = dynamic_cast<const KeloElidedLabel*>(child)) {
            texts.push_back(label->text());
        }
    }
    return texts;
}

// Accepts an exact match or a cut one: a text ending in an ellipsis whose other characters begin
// the expected text. It needs more than four characters in all, so \"<b>BO…\" with six counts for
// the hostile title, while \"<b>…\" with four says too little and is refused.
bool holds(const std::vector<QString>& texts, const QString& expected)
{
    for (const QString& text : texts) {
        if (text == expected || (text.endsWith(QChar(0x2026)) && expected.startsWith(text.chopped(1)) && text.size() > 4)) {
            return true;
        }
    }
    return false;
}

// The recent vaults of a vault menu: the actions that carry a path.
std::vector<QAction*> vaultActions(QMenu* menu)
{
    std::vector<QAction*> actions;
    for (QAction* action : menu->actions()) {
        // Menu entries without data, such as ones that carry no path, are passed over.
        if (!action->data().toString().isEmpty()) {
            actions.push_back(action);
        }
    }
    return actions;
}

class StudioOutsideTextTest : public KeloStudioScreenFixture {
protected:
    // One row of the table for check(). show builds or finds the widget and runs just before it is
    // examined; actions may be left empty when there is no menu; label and toolTip are the literal
    // texts that must turn up.
    struct Surface {
        const char* name;
        std::function<QWidget*()> show;
        std::function<std::vector<QAction*>()> actions;
        QString label;
        QString toolTip;
    };

    // The window and the kept widgets all work on the fixture's model, so both go before the
    // fixture is torn down.
    void TearDown() override
    {
        view.reset();
        owned.clear();
        VornQtTestSupport::settle();
        KeloStudioScreenFixture::TearDown();
    }

    void check(const std::vector<Surface>& surfaces)
    {
        for (const Surface& surface : surfaces) {
            SCOPED_TRACE(surface.name);
            QWidget* root = surface.show();
            // A fatal failure leaves check() but not the test that called it: the remaining
            // surfaces of this table are skipped, and the test goes on after the call.
            ASSERT_NE(root, nullptr);
            VornQtTestSupport::settle();
            // Asked for after show has run, because show may have just refilled the menu and older
            // action pointers would then be out of date.
            const std::vector<QAction*> actions = surface.actions ? surface.actions() : std::vector<QAction*>{};
            EXPECT_TRUE(holds(literalTexts(*root), surface.label)) << surface.label.toStdString();
            EXPECT_TRUE(holds(shownToolTips(*root, actions), surface.toolTip)) << surface.toolTip.toStdString();
        }
    }

    // Takes ownership and returns a plain pointer that stays good until the teardown: when the
    // vector grows, it moves the owning pointers and not the widgets. Callers that need the real
    // type cast the result back to the class they have just built.
    QWidget* keep(std::unique_ptr<QWidget> widget)
    {
        widget->resize(minimumWidth, minimumHeight);
        widget->show();
        owned.push_back(std::move(widget));
        return owned.back().get();
    }

    std::unique_ptr<MainKeloStudioView> view;
    std::vector<std::unique_ptr<QWidget>> owned;
};

TEST_F(StudioOutsideTextTest, LabelsAndToolTipsShowHostileTitlesAndPathsLiterally)
{
    makeModel();
    int scans = 0;
    // Connected before the vault is created, so the scan that starts with it is counted along with
    // the one from the later unlock.
    QObject::connect(&model->tools(), &KeloStudioTools::localSSHKeysChanged, &model->tools(), [&] { ++scans; });
    const std::filesystem::path folder = vaultFolder / hostileFolder;
    // The folder with the markup in its name has to exist on disk before a vault file can be saved
    // in it.
    std::filesystem::create_directories(folder);
    const std::filesystem::path vault = folder / hostileFileName;
    model->vaultFiles().switchVaultFile(vault);
    createVault();
    // Makes sure that the hostile path was taken over unchanged; the texts expected below are
    // built from it.
    ASSERT_EQ(model->vaultFiles().activeVaultURL(), vault);
    VaultItem login;
    login.id = VornUUID::random();
    login.kind = VaultItemKind::login;
    login.title = hostileTitle;
    login.username = "<h1>ada</h1>";
    login.password = "123";
    model->items().upsertItem(login);
    flushSaves();

    const QString path = q(vault.string());
    // Outside the default vault folder, the folder stands beside the name.
    ASSERT_TRUE(model->vaultFiles().folderToShowBeside(vault).has_value());
    // The expected label is the file name, a long dash and the folder as the model gives it. On
    // screen it may be cut short, which holds() allows for.
    const QString fileName = q(hostileFileName + " — " + model->vaultFiles().folderToShowBeside(vault)->string());
    model->session().lockVault(std::string("test"));
    view = std::make_unique<MainKeloStudioView>(*model, KeloStudioScreens{});
    view->resize(minimumWidth, minimumHeight);
    view->show();
    VornQtTestSupport::settle();
    check({
        {"lock screen: file name and vault switcher", [&] { return static_cast<QWidget*>(view->lockScreen()); }, {},
         fileName, path},
        {"lock screen: recent vaults",
         [&] {
             // Fills the menu here, since check() reads its actions straight after this callback.
             view->lockScreen()->refreshVaultMenu();
             return static_cast<QWidget*>(view->lockScreen());
         },
         [&] { return vaultActions(view->lockScreen()->vaultMenu()); }, fileName, path},
    });

    unlock();
    ASSERT_TRUE(model->session().isUnlocked());
    // Creating and unlocking each scan ~/.ssh in the background; the key set below must land after both scans.
    ASSERT_TRUE(waitUntil([&] { return scans == 2; }));
    VornQtTestSupport::settle();
    ASSERT_NE(view->unlockedStudio(), nullptr);
    KeloSidebarView* sidebar = view->unlockedStudio()->sidebar();

    // The report is put together by hand, so the audit list has a known finding without an audit
    // being run.
    VaultDidezoriroReport report;
    WeakPasswordFinding weak;
    weak.item = login;
    weak.strength.level = PasswordStrengthLevel::weak;
    report.weakItems.push_back(weak);
    model->tools().setDidezoriroReport(report);

    LocalSSHKeyFile key;
    key.name = hostileTitle;
    key.publicKeyURL = folder / "id.pub";
    // The key type carries a tag as well: the tooltip expected below reads <img src=x>ssh-ed25519
    // · SHA256:abc, tag included.
    key.keyType = "<img src=x>ssh-ed25519";
    key.fingerprint = "SHA256:abc";
    key.comment = hostileTitle;
    model->tools().setLocalSSHKeys({key});

    check({
        {"sidebar: vault switcher",
         [&] {
             sidebar->refreshVaultMenu();
             return static_cast<QWidget*>(sidebar);
         },
         [&] { return vaultActions(sidebar->vaultMenu()); }, fileName, path},
        {"tray panel: search result",
         [&] {
             auto* popover = static_cast<MenuBarKeloPopoverView*>(
                 keep(std::make_unique<MenuBarKeloPopoverView>(model->context(), model->session(), model->items(),
                                                               model->settingsAndLinks(), [] {}, [] {})));
             // The search text lies between the tags of the hostile title, so it brings up that
             // item.
             popover->searchField()->setText(QStringLiteral("BOLD"));
             return static_cast<QWidget*>(popover);
         },
         {},
         q(hostileTitle),
         q(hostileTitle)},
        {"audit list",
         [&] {
             return keep(
                 std::make_unique<DidezoriroAuditView>(model->items(), model->editorSheet(), model->tools(), model->settingsAndLinks()));
         },
         {},
         q(hostileTitle),
         q(hostileTitle)},
        {"ssh studio: local key",
         [&] {
             return keep(std::make_unique<SSHStudioTabView>(model->context(), model->items(), model->tools(),
                                                            model->settingsAndLinks()));
         },
         {},
         q(hostileTitle),
         q(key.keyType + " · " + key.fingerprint)},
    });
}

// An override in a title or user name would show "RTL exe.live" and "nimda"; spelled out, the text reads as stored.
TEST_F(StudioOutsideTextTest, TrayPanelSpellsOutBidiOverrides)
{
    makeModel();
    createVault();
    VaultItem login;
    login.id = VornUUID::random();
    login.kind = VaultItemKind::login;
    // The title holds U+202E, which makes the text after it run right to left, and U+202C, which
    // ends that. The literal is split only to set the code apart from the word; the compiler joins
    // the parts.
    login.title = "RTL \u202e" "evil.exe\u202c";
    login.username = "\u202e" "admin";
    login.password = "pw";
    model->items().upsertItem(login);
    VaultItem hebrew = login;
    // A fresh id makes this a second item next to the one it was copied from.
    hebrew.id = VornUUID::random();
    // Real right-to-left text is the counterpart: it must stay readable and not be spelled out
    // like the override.
    hebrew.title = "RTL שלום 42";
    hebrew.username = "דנה";
    model->items().upsertItem(hebrew);

    // Lives on the stack, so it is gone before the teardown reaches the model and needs no keep().
    MenuBarKeloPopoverView popover(model->context(), model->session(), model->items(), model->settingsAndLinks(),
                                   [] {}, [] {});
    popover.show();
    popover.searchField()->setText(QStringLiteral("RTL"));
    VornQtTestSupport::settle();
    const std::vector<QString> texts = literalTexts(popover);
    EXPECT_TRUE(holds(texts, QStringLiteral("RTL \\u202eevil.exe\\u202c")));
    EXPECT_TRUE(holds(texts, QStringLiteral("\\u202eadmin")));
    // The Hebrew title is unchanged but set between U+2068 and U+2069, which isolate its direction
    // from the text around it.
    EXPECT_TRUE(holds(texts, QChar(0x2068) + QStringLiteral("RTL שלום 42") + QChar(0x2069)));
    for (const QString& text : texts) {
        EXPECT_FALSE(text.contains(QChar(0x202E))) << text.toStdString();
    }
    VornQtTestSupport::shot(popover, "outside-text-popover", 340);
}

// Every surface that shows an item's title shows it with its override, controls and line break spelled out, in
// its labels, drawn texts, toasts, menus and tooltips alike.
TEST_F(StudioOutsideTextTest, EverySurfaceSpellsOutControlsAndOverridesInATitle)
{
    makeModel();
    createVault();
    // Joins an override, an escape character, a bell and a line feed in one title. A \\x escape
    // takes in every hex digit that follows, so a letter from a to f straight after \\x07 would
    // change the character.
    const std::string hostile = "RTL \u202e" "exe.live\x1b\x07\nX";
    // Just the start of the title in its spelled-out form; the characters after it are covered by
    // the search for raw ones at the end.
    const QString spelled = QStringLiteral("RTL \\u202eexe.live");
    // Items of different kinds share the one hostile title but have their own ids, so each tool
    // page finds an item that it can list.
    const auto makeItem = [&](VaultItemKind kind) {
        VaultItem item;
        item.id = VornUUID::random();
        item.kind = kind;
        item.title = hostile;
        item.username = "ada";
        item.password = "pw";
        return item;
    };
    const VaultItem login = makeItem(VaultItemKind::login);
    model->items().upsertItem(login);
    VaultItem ssh = makeItem(VaultItemKind::sshKey);
    ssh.ssh.edit().keyType = "ed25519";
    ssh.ssh.edit().fingerprint = "SHA256:abc";
    ssh.ssh.edit().publicKey = "ssh-ed25519 AAAA";
    model->items().upsertItem(ssh);
    VaultItem bundle = makeItem(VaultItemKind::envSecret);
    bundle.envEntries.push_back(EnvEntry{VornUUID::random(), "TOKEN", "abc", true, ""});
    model->items().upsertItem(bundle);
    VaultDidezoriroReport report;
    WeakPasswordFinding weak;
    weak.item = login;
    weak.strength.level = PasswordStrengthLevel::weak;
    report.weakItems.push_back(weak);
    model->tools().setDidezoriroReport(report);

    // What a widget tree shows: plain and self-drawn labels, toasts, picker entries and tooltips.
    const auto shown = [](QWidget& root) {
        std::vector<QString> texts = literalTexts(root);
        // No actions are passed, so the tooltips counted here are those of the root and its child
        // widgets.
        for (const QString& tip : shownToolTips(root, {})) {
            texts.push_back(tip);
        }
        // These have no meta-object of their own: found by their C++ type.
        for (QWidget* child : root.findChildren<QWidget*>()) {
            if (const auto* clamped = dynamic_cast<const VaultBrowseLook::ClampedText*>(child)) {
                texts.push_back(clamped->text());
            }
            if (const auto* toast = dynamic_cast<const VornToastBanner*>(child)) {
                texts.push_back(toast->message());
            }
        }
        for (auto* picker : root.findChildren<QComboBox*>()) {
            // Goes through all the entries and not just the current one, since the others appear
            // when the list is opened.
            for (int i = 0; i < picker->count(); ++i) {
                texts.push_back(picker->itemText(i));
            }
        }
        // A window title is no child widget, so the walks above would miss an item title shown
        // there.
        texts.push_back(root.windowTitle());
        return texts;
    };
    // A single copy brings up both the toast and the clipboard banner. The item title is handed
    // over raw, so spelling it out is left to the side that shows it.
    const auto copyToast = [&] {
        model->context().copyItemSecret(login, login.title);
        VornQtTestSupport::settle();
    };

    // Has to be open before the table runs, as the toast and clipboard rows read their texts from
    // this window.
    view = std::make_unique<MainKeloStudioView>(*model, KeloStudioScreens{});
    view->resize(minimumWidth, minimumHeight);
    view->show();
    VornQtTestSupport::settle();

    // Hides the fixture's type of the same name inside this test. Here a row hands back its texts
    // directly, because some come from a function or a toast and not from a widget tree.
    struct Surface {
        const char* name;
        std::function<std::vector<QString>()> texts;
    };
    const std::vector<Surface> surfaces = {
        {"list row", [&] { return std::vector<QString>{VaultItemRowView::titleText(login)}; }},
        {"detail header",
         [&] {
             return shown(*keep(std::make_unique<VaultItemDetailHeaderCard>(login, model->items(), model->editorSheet(),
                                                                            model->settingsAndLinks())));
         }},
        {"quick search",
         [&] {
             auto* hud = static_cast<QuickSearchHUDView*>(
                 keep(std::make_unique<QuickSearchHUDView>(model->context(), model->session(), model->items(),
                                                           model->settingsAndLinks(), [] {}, [] {})));
             hud->setQuery(QStringLiteral("RTL"));
             // The results follow the query by way of events, so they are settled before the texts
             // are read.
             VornQtTestSupport::settle();
             return shown(*hud);
         }},
        {"tray",
         [&] {
             auto* popover = static_cast<MenuBarKeloPopoverView*>(
                 keep(std::make_unique<MenuBarKeloPopoverView>(model->context(), model->session(), model->items(),
                                                               model->settingsAndLinks(), [] {}, [] {})));
             popover->searchField()->setText(QStringLiteral("RTL"));
             VornQtTestSupport::settle();
             return shown(*popover);
         }},
        {"audit",
         [&] {
             QWidget* audit = keep(std::make_unique<DidezoriroAuditView>(model->items(), model->editorSheet(),
                                                                         model->tools(), model->settingsAndLinks()));
             VornQtTestSupport::settle();
             VornQtTestSupport::shot(*audit, "outside-text-audit", 700);
             return shown(*audit);
         }},
        {"toast",
         [&] {
             copyToast();
             // Without a toast this gives an empty string, so the row fails on the missing title
             // and not on a null pointer.
             return std::vector<QString>{view->toast() != nullptr ? view->toast()->message() : QString()};
         }},
        {"clipboard banner",
         [&] {
             copyToast();
             VornQtTestSupport::shot(*view, "outside-text-toast-and-banner", minimumWidth);
             return shown(*view->clipboardOverlay());
         }},
        {"ssh studio",
         [&] {
             return shown(*keep(std::make_unique<SSHStudioTabView>(model->context(), model->items(), model->tools(),
                                                                   model->settingsAndLinks())));
         }},
        {"runner",
         [&] {
             return shown(*keep(
                 std::make_unique<EnvRunnerTabView>(model->items(), model->tools(), model->settingsAndLinks())));
         }},
        {"editor header and its toast",
         [&] {
             QWidget* editor = keep(std::make_unique<VaultItemEditorSheet>(
                 model->context(), model->items(), model->editorSheet(), model->settingsAndLinks(), login, login.kind));
             // The editor is already open when the copy is made, so a toast that appears inside it
             // is among the texts gathered next.
             copyToast();
             return shown(*editor);
         }},
    };
    // The carriage return and the line separator U+2028 are not in the title. They are looked for
    // because turning the line feed into another kind of break would still split the text.
    const QChar raw[] = {QChar(0x202E), QChar(0x1B), QChar(0x07), QChar(u'\n'), QChar(u'\r'), QChar(0x2028)};
    for (const Surface& surface : surfaces) {
        SCOPED_TRACE(surface.name);
        const std::vector<QString> texts = surface.texts();
        // Searches within the texts, as a surface may put words of its own around the title. One
        // match is required, which also keeps the loop below from passing on a surface that showed
        // nothing.
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString& text) { return text.contains(spelled); }));
        for (const QString& text : texts) {
            for (const QChar character : raw) {
                // Applies to all the texts gathered from the surface, so one spelled-out title
                // does not make up for a raw one elsewhere.
                EXPECT_FALSE(text.contains(character)) << text.toStdString();
            }
        }
    }
}

} // namespace
