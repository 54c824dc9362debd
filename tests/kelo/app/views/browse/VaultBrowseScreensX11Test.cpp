// The item list beside the detail pane on a real X server, at the studio's widest and narrowest column widths, in
// English and Turkish, for an item of every kind and for awkward items (long titles and values, empty fields, the
// trash): no button is cut across or squeezed below its size. With VORNKELO_SHOTS_DIR set, every screen is also
// saved as a PNG for a person to look at.
#include <QHBoxLayout>
#include "SystemSources.h"
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "VaultBrowseTestSupport.h"
#include "kelo/app/views/browse/VaultItemDetailUIState.h"
#include "kelo/app/views/browse/VaultItemDetailView.h"
#include "kelo/app/views/browse/VaultItemListView.h"
#include "vornkit/desktop/design/VornGroundBackground.h"

namespace {

// Puts the item list and the detail pane side by side in one shown window and checks that the
// buttons stay inside it and are not squeezed, for many items and states. Each test opens a
// BrowseWindow over the fixture's view model, selects an item through that model, rebuilds the
// detail pane, then measures the buttons and may save a picture. Language, search, destination and
// selection live in the model, not in the window, so they carry over from one step to the next and
// must be put back where a later step relies on them.
struct BrowseWindow {
    QWidget window;
    VaultItemListView* list = nullptr;
    VaultItemDetailView* detail = nullptr;

    BrowseWindow(KeloStudioViewModel& model, int listWidth, int detailWidth, int height)
    {
        new VornGroundBackground(VornProductPalette::deepEmerald, &window);
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        list = new VaultItemListView(model.context(), model.items(), model.editorSheet(), model.settingsAndLinks(),
                                     &window);
        // The list width is fixed and the detail pane takes the stretch. With no margins or
        // spacing, 280 and 440 make a window 720 wide that leaves 440 for the pane.
        list->setFixedWidth(listWidth);
        row->addWidget(list);
        detail = new VaultItemDetailView(model.context(), model.vaultFiles(), model.items(), model.editorSheet(),
                                         model.tools(), model.settingsAndLinks(), &window);
        row->addWidget(detail, 1);
        window.resize(listWidth + detailWidth, height);
        window.show();
        // Showing a window only starts its layout. Events must run for a moment before any
        // geometry is measured or grabbed.
        QTest::qWait(30);
        VornQtTestSupport::settle();
    }
};

class VaultBrowseScreensX11Test : public VaultBrowseFixture {
protected:
    // The settling and the wait run even when no folder is set, so a call also lets pending events
    // finish. The name becomes the file name, so two screens with the same name would overwrite
    // each other.
    void save(BrowseWindow& screen, const std::string& name)
    {
        VornQtTestSupport::settle();
        QTest::qWait(30);
        if (const char* folder = std::getenv("VORNKELO_SHOTS_DIR")) {
            std::filesystem::create_directories(folder);
            screen.window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
        }
    }

    // Every visible button lies inside the window across and has at least its preferred width.
    static void expectButtonsFit(BrowseWindow& screen, const std::string& context)
    {
        // The cards never get wider than the pane: nothing is cut at its right edge.
        if (QWidget* page = screen.detail->content()) {
            EXPECT_LE(page->width(), page->parentWidget()->width()) << context;
        }
        for (QPushButton* button : screen.window.findChildren<QPushButton*>()) {
            // This skips buttons hidden by themselves or by a parent, but not those merely
            // scrolled out of view. Buttons far down a long page are therefore measured too.
            if (!button->isVisibleTo(&screen.window)) {
                continue;
            }
            // A button's own position is relative to its direct parent, so it is mapped to the
            // window before it is compared with the window's edges.
            const QRect box(button->mapTo(&screen.window, QPoint(0, 0)), button->size());
            const std::string name = context + ": " + button->accessibleName().toStdString();
            EXPECT_GE(box.left(), 0) << name;
            // QRect::right() is left plus width minus one. In a window 720 wide, a button at 620
            // with width 100 ends at 719 and just fits.
            EXPECT_LE(box.right(), screen.window.width() - 1) << name;
            // The floor is the minimum size hint, not the size hint, so a button may shrink below
            // its ideal width but no further than this.
            EXPECT_GE(button->width(), button->minimumSizeHint().width()) << name;
        }
    }

    // Only the id is handed on, so the item must already be stored in the model, and changes made
    // to the passed copy alone do not reach the screen. Passing the item that is already selected
    // rebuilds the pane, which is how changed reveal flags get drawn.
    void selectAndShow(BrowseWindow& screen, const VaultItem& item)
    {
        model->items().setSelectedItemID(item.id);
        VornQtTestSupport::settle();
        screen.detail->rebuildNow();
        VornQtTestSupport::settle();
    }
};

TEST_F(VaultBrowseScreensX11Test, EveryKindFitsTheWidestAndNarrowestColumnsInBothLanguages)
{
    struct Width {
        const char* name;
        int list;
        int detail;
    };
    const Width widths[] = {{"wide", 335, 640}, {"narrow", 280, 440}};
    for (const VornLanguage language : {VornLanguage::en, VornLanguage::tr}) {
        model->settingsAndLinks().setLanguage(language);
        for (const Width& width : widths) {
            // The window is built after the language is set, so both views start in that language,
            // and each width gets fresh views.
            BrowseWindow screen(*model, width.list, width.detail, 820);
            for (const VaultItemKind kind : VaultItemKinds::allCases) {
                // A kind without a stored demo item records a failure here and yields a default
                // item, so the demo vault has to cover every kind in the list.
                const VaultItem item = demoItem(kind);
                selectAndShow(screen, item);
                // The name serves as failure context and as picture name. Language, width and kind
                // together keep the pictures of all rounds apart.
                const std::string name = std::string(rawValue(language)) + "-" + width.name + "-" +
                                         std::string(rawValue(kind));
                expectButtonsFit(screen, name);
                save(screen, name);
            }
        }
    }
}

TEST_F(VaultBrowseScreensX11Test, RevealedAndComparedStatesFit)
{
    BrowseWindow screen(*model, 280, 440, 820);
    selectAndShow(screen, demoItem(VaultItemKind::login));
    // The flags are set while the login is already on screen. Selecting the same item again then
    // rebuilds the pane with the secret and its history open.
    screen.detail->uiState().setRevealSecret(true);
    screen.detail->uiState().setShowHistory(true);
    selectAndShow(screen, *model->items().selectedItem());
    expectButtonsFit(screen, "login revealed");
    save(screen, "en-narrow-login-revealed");

    selectAndShow(screen, demoItem(VaultItemKind::sshKey));
    screen.detail->uiState().setRevealSSHPrivateKey(true);
    selectAndShow(screen, *model->items().selectedItem());
    expectButtonsFit(screen, "ssh revealed");
    save(screen, "en-narrow-ssh-revealed");

    const VaultItem bundle = demoItem(VaultItemKind::envSecret);
    selectAndShow(screen, bundle);
    // The result is handed in ready-made, with one row for each status used here. The removed row
    // lacks the first value and the added row lacks the second, so both one-sided layouts are
    // drawn.
    std::vector<EnvDiffEntry> diff = {
        {"APP_ENV", "production", "staging", EnvDiffStatus::changed},
        {"EXTRA", std::nullopt, "1", EnvDiffStatus::removed},
        {"JWT_SIGNING_SECRET", "x", std::nullopt, EnvDiffStatus::added},
        {"REDIS_URL", "y", "y", EnvDiffStatus::unchanged},
    };
    screen.detail->uiState().setRevealEnvValues(true);
    screen.detail->uiState().setEnvDiffResults(diff);
    selectAndShow(screen, *model->items().selectedItem());
    expectButtonsFit(screen, "env diff");
    save(screen, "en-narrow-env-diff");

    selectAndShow(screen, demoItem(VaultItemKind::paymentCard));
    screen.detail->uiState().setRevealSecret(true);
    screen.detail->uiState().setRevealCardCVV(true);
    selectAndShow(screen, *model->items().selectedItem());
    expectButtonsFit(screen, "card revealed");
    save(screen, "en-narrow-card-revealed");
}

TEST_F(VaultBrowseScreensX11Test, LongTitlesEmptyFieldsAndTheTrashFit)
{
    // The title joins words that can wrap with one unbroken word that cannot, which strain a
    // narrow column in different ways.
    VaultItem longItem = VaultItem::makeNew(VaultItemKind::login,
                                            "A very long login title that keeps going well past the width of any column "
                                            "WithAnUnbrokenWordThatIsMuchTooLongToFitAnywhere",
                                            SecretEnvironment::production, *clock, systemRandom());
    longItem.username = "someone.with.a.really.long.address@subdomain.of.an.example.organisation.example.com";
    longItem.url = "https://accounts.example.com/with/a/very/long/path/that/needs/eliding/in/the/header/line?q=1";
    longItem.password = std::string(60, 'x');
    longItem.tags = {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"};
    longItem.isFavorite = true;
    // The item has to be stored before the loop, because selecting it later goes by id.
    model->items().upsertItem(longItem);

    VaultItem empty = VaultItem::makeNew(VaultItemKind::database, "", SecretEnvironment::development, *clock, systemRandom());
    // Host and port are emptied by hand, so the case does not depend on what a new database item
    // starts with.
    empty.database.edit().host.clear();
    empty.database.edit().port = 0;
    model->items().upsertItem(empty);
    VaultItem emptyCard = VaultItem::makeNew(VaultItemKind::paymentCard, "Empty card", SecretEnvironment::personal, *clock, systemRandom());
    model->items().upsertItem(emptyCard);
    VaultItem emptySSH = VaultItem::makeNew(VaultItemKind::sshKey, "Empty key", SecretEnvironment::personal, *clock, systemRandom());
    model->items().upsertItem(emptySSH);

    for (const VornLanguage language : {VornLanguage::en, VornLanguage::tr}) {
        model->settingsAndLinks().setLanguage(language);
        const std::string code(rawValue(language));
        BrowseWindow screen(*model, 280, 440, 820);
        selectAndShow(screen, longItem);
        expectButtonsFit(screen, "long");
        save(screen, code + "-narrow-long-title");
        selectAndShow(screen, empty);
        expectButtonsFit(screen, "empty database");
        save(screen, code + "-narrow-empty-database");
        selectAndShow(screen, emptyCard);
        save(screen, code + "-narrow-empty-card");
        selectAndShow(screen, emptySSH);
        expectButtonsFit(screen, "empty ssh");
        save(screen, code + "-narrow-empty-ssh");

        model->items().setSearchQuery("no such secret anywhere");
        VornQtTestSupport::settle();
        save(screen, code + "-narrow-no-match");
        // A search that hides the selected key drops the selection with it.
        EXPECT_FALSE(model->items().selectedItem().has_value());
        // The query is cleared first, so that it cannot hide the trashed key from the filtered
        // list. Taking front() of an empty list would be undefined.
        model->items().setSearchQuery("");
        model->items().moveToTrash(emptySSH);
        model->items().setDestination(KeloSidebarDestination::trash());
        model->items().setSelectedItemID(model->items().filteredItems().front().id);
        VornQtTestSupport::settle();
        screen.detail->rebuildNow();
        expectButtonsFit(screen, "trash");
        save(screen, code + "-narrow-trash");
        // The key goes back out of the trash because the Turkish round selects the same stored
        // items again.
        model->items().restoreFromTrash(*model->items().selectedItem());
        model->items().setDestination(KeloSidebarDestination::allItems());
        model->items().setSelectedItemID(std::nullopt);
        VornQtTestSupport::settle();
        save(screen, code + "-narrow-nothing-selected");
    }
}

} // namespace
