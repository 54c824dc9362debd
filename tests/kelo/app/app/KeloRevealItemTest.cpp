/*
 * Runs one scenario once for each way of reaching an item. A round hides the target behind a page
 * and a filter, selects something else, performs the entry's act, then checks the page, the list,
 * the selection and the copied secret. The rounds, two filters times five pages, share one
 * unlocked vault, so each ends by removing what it added. The acts are plain functions that
 * receive the fixture and work through its delegate and view model.
 */
#include "KeloShellTestSupport.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

#include "kelo/app/app/QuickSearchHUDController.h"
#include "kelo/app/app/QuickSearchHUDView.h"
#include "kelo/app/app/VornKeloMain.h"
#include "kelo/app/views/tools/DidezoriroAuditView.h"
#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/menu/VornAppMenuController.h"

namespace {

// Declared early because the entry's act takes the fixture, while the fixture's base class needs
// the entry type.
class KeloRevealItemTest;

// A way an item reaches the studio: whether the item is in the vault before, whether the way always opens all
// items, and the act itself.
struct RevealEntry {
    // Becomes the test's suffix, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    bool storedBefore;
    // When false, a page that can list the item is expected to stay open.
    bool opensAllItems;
    std::function<void(KeloRevealItemTest&, const VaultItem&)> act;
};

// The using declarations make protected members public, since the acts are lambdas outside the
// class.
class KeloRevealItemTest : public KeloShellFixture, public ::testing::WithParamInterface<RevealEntry> {
public:
    using KeloShellFixture::delegate;
    using KeloShellFixture::vm;

    void SetUp() override
    {
        KeloShellFixture::SetUp();
        makeDelegate().applicationDidFinishLaunching();
        menus = std::make_unique<VornAppMenuController>(VornKeloMain::menuConfiguration(*delegate));
    }

    void TearDown() override
    {
        // Both objects were built from the delegate, which the base TearDown destroys, so they go
        // first.
        auditView.reset();
        menus.reset();
        KeloShellFixture::TearDown();
    }

    // What Ctrl+Shift+C copies.
    std::string copySelected()
    {
        // Every round's target has the same password, so text left from an earlier round would let
        // a copy that did nothing pass.
        clipboard->clearContents();
        for (QMenu* menu : menus->menus()) {
            menus->menuNeedsUpdate(menu);
            for (QAction* action : menu->actions())
                if (action->text() == QStringLiteral("Copy Selected Secret (Concealed)"))
                    menus->handleMenuAction(action);
        }
        return clipboard->text();
    }

    static VaultItem makeItem(VaultItemKind kind, const std::string& title, SecretEnvironment environment,
                              const std::string& password)
    {
        VaultItem item;
        item.id = VornUUID::random();
        item.kind = kind;
        item.title = title;
        item.environment = environment;
        item.password = password;
        return item;
    }

    // Compares ids, because each round's target has the same title.
    [[nodiscard]] bool listed(const VornUUID& id)
    {
        const KeloItemList& list = vm().items().filteredItems();
        return std::any_of(list.begin(), list.end(), [&](const VaultItem& item) { return item.id == id; });
    }

    std::unique_ptr<VornAppMenuController> menus;
    std::unique_ptr<DidezoriroAuditView> auditView;
};

void pressKey(QWidget* target, int code, Qt::KeyboardModifiers modifiers)
{
    // sendEvent delivers at once and takes no ownership, so the event can live on the stack and
    // the key has been handled on return.
    QKeyEvent press(QEvent::KeyPress, code, modifiers);
    QCoreApplication::sendEvent(target, &press);
}

const RevealEntry revealEntries[] = {
    {"QuickSearchCtrlO", true, true,
     [](KeloRevealItemTest& t, const VaultItem& target) {
         t.delegate->toggleQuickSearch();
         QuickSearchHUDView* view = t.delegate->quickSearchController()->view();
         // A failed ASSERT here leaves only this lambda; the test body still goes on to its own
         // checks.
         ASSERT_NE(view, nullptr);
         view->setQuery(QString::fromStdString(target.title));
         // With a single hit, Ctrl+O can only mean the target. This relies on earlier targets
         // having been deleted.
         ASSERT_EQ(view->results().size(), 1u);
         pressKey(view->queryField(), Qt::Key_O, Qt::ControlModifier);
     }},
    {"AuditFixNow", true, true,
     [](KeloRevealItemTest& t, const VaultItem& target) {
         t.vm().items().setDestination(KeloSidebarDestination::didezoriro());
         VaultDidezoriroReport report;
         report.healthScore = 90;
         report.totalItems = 1;
         report.weakItems = {WeakPasswordFinding{target, {}}};
         t.vm().tools().setDidezoriroReport(report);
         t.auditView = std::make_unique<DidezoriroAuditView>(t.vm().items(), t.vm().editorSheet(), t.vm().tools(),
                                                             t.vm().settingsAndLinks());
         ASSERT_EQ(t.auditView->rowActions().size(), 1u);
         ASSERT_TRUE(t.auditView->rowActions().front()->accessibleName().startsWith(QStringLiteral("Fix Now")));
         t.auditView->rowActions().front()->click();
         // Closed again so that no editor is left open for the next round.
         t.vm().editorSheet().setShowItemEditorSheet(false);
     }},
    {"NewItemSaved", false, false,
     [](KeloRevealItemTest& t, const VaultItem& target) { t.vm().items().upsertItem(target); }},
    {"Import", false, false,
     [](KeloRevealItemTest& t, const VaultItem& target) {
         t.vm().vaultFiles().importItems({target}, "Test");
     }},
};

} // namespace

// Whichever way an item is opened, added or imported, it ends up listed and selected: a search or an environment
// filter that hid it is cleared, and a page that cannot list it is left. The selection commands then act on it,
// not on what was shown before.
TEST_P(KeloRevealItemTest, TheItemOpenedIsTheItemShownAndCopied)
{
    const RevealEntry& entry = GetParam();
    createAndUnlock();
    // Settled first, so the session's own audit cannot replace the report a case sets.
    ASSERT_TRUE(waitUntil([&] { return !vm().tools().isScanningDidezoriro(); }));
    // The decoy: a personal favorite with "Expense" in its title, so it matches both filters that
    // hide the production login "GitHub".
    VaultItem card = makeItem(VaultItemKind::paymentCard, "Expense Card", SecretEnvironment::personal, "");
    card.isFavorite = true;
    card.card.edit().number = "4111111111111111";
    vm().items().upsertItem(card);
    const VaultItem oldExpense = makeItem(VaultItemKind::login, "Old Expense", SecretEnvironment::personal, "pw-old");
    vm().items().upsertItem(oldExpense);
    vm().items().moveToTrash(oldExpense);

    enum class Hide { searchText, environmentFilter };
    const KeloSidebarDestination pages[] = {
        KeloSidebarDestination::allItems(), KeloSidebarDestination::category(VaultItemKind::login),
        KeloSidebarDestination::category(VaultItemKind::paymentCard), KeloSidebarDestination::favorites(),
        KeloSidebarDestination::trash()};
    for (const Hide hide : {Hide::searchText, Hide::environmentFilter}) {
        for (const KeloSidebarDestination& page : pages) {
            SCOPED_TRACE(std::string(hide == Hide::searchText ? "search text" : "environment filter") + " on page " +
                         std::to_string(static_cast<int>(page.kindOfPage())));
            KeloStudioItems& items = vm().items();
            // Undoes the previous round's page and filters before the new target is added.
            items.setSearchQuery("");
            items.setEnvironmentFilter(std::nullopt);
            items.setDestination(KeloSidebarDestination::allItems());
            const VaultItem target = makeItem(VaultItemKind::login, "GitHub", SecretEnvironment::production,
                                              "pw-GitHub");
            if (entry.storedBefore)
                items.upsertItem(target);

            items.setDestination(page);
            // Set after the page, so nothing the page change does to the filters can undo it.
            if (hide == Hide::searchText)
                items.setSearchQuery("Expense");
            else
                items.setEnvironmentFilter(SecretEnvironment::personal);
            // The trash page gets the search text in both rounds, so its environment round carries
            // two filters.
            if (page == KeloSidebarDestination::trash())
                items.setSearchQuery("Expense");
            // Something other than the target is selected, or nothing when the list is empty.
            items.setSelectedItemID(items.filteredItems().empty()
                                        ? std::nullopt
                                        : std::optional<VornUUID>(items.filteredItems().front().id));
            // Without this the later checks could pass though the act did nothing.
            ASSERT_FALSE(listed(target.id));

            entry.act(*this, target);

            // Import on the login page should stay there, but on favorites should move to all
            // items; QuickSearchCtrlO should move to all items even from the login page.
            const bool pageKept = !entry.opensAllItems && page == KeloSidebarDestination::category(VaultItemKind::login);
            EXPECT_EQ(items.destination(), pageKept ? page : KeloSidebarDestination::allItems());
            EXPECT_TRUE(listed(target.id));
            ASSERT_TRUE(items.shownSelectedItem().has_value());
            EXPECT_EQ(items.shownSelectedItem()->id, target.id);
            EXPECT_EQ(copySelected(), "pw-GitHub");

            // Toggling a hidden panel would open it, hence the check.
            if (delegate->quickSearchController()->isVisible())
                delegate->toggleQuickSearch();
            auditView.reset();
            items.permanentlyDeleteItem(target);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, KeloRevealItemTest, ::testing::ValuesIn(revealEntries),
                         [](const ::testing::TestParamInfo<RevealEntry>& info) { return std::string(info.param.name); });
