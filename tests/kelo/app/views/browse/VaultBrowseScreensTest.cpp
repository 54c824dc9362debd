// The item list and the detail pane over a real demo vault: what each kind shows, masks and reveals, the live code
// ticking with the test's clock, and every copy reaching the clipboard with or without the concealed marker.
#include <chrono>
#include <functional>
#include <fstream>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QTest>

#include "VaultBrowseTestSupport.h"
#include "kelo/app/views/browse/DetailTOTPLiveCard.h"
#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "kelo/app/views/browse/VaultBrowseLookGlassButton.h"
#include "kelo/app/views/browse/VaultBrowseLookPrimaryButton.h"
#include "kelo/app/views/browse/VaultBrowseLookClampedText.h"
#include "kelo/app/views/browse/VaultBrowseLookWrappedText.h"
#include "kelo/app/views/browse/VaultBrowseText.h"
#include "kelo/app/views/browse/VaultFieldRow.h"
#include "kelo/app/views/browse/VaultItemDetailUIState.h"
#include "kelo/app/views/browse/VaultItemDetailView.h"
#include "kelo/app/views/browse/VaultItemListView.h"
#include "kelo/app/views/browse/VaultItemRowView.h"
#include "kelo/app/views/kit/KeloElidedLabel.h"
#include "kelo/core/crypto/OTPEngine.h"
#include "kelo/core/services/ImportExportEngineDotEnv.h"
#include "kelo/core/services/VaultItemCopySecret.h"

namespace {

using namespace std::chrono_literals;

// Drives the browse screens through a real view model: a test builds a list or detail pane,
// changes the selection, query, language or clock, and checks the texts shown, the clipboard and
// the model. Changes made through the model reach the widgets by way of the event loop, so most
// checks on them follow a settle(). A settled pane may have replaced its content, which is why
// tests fetch detail.content() and the widgets in it again after a reveal or an edit. The text
// helpers below gather captions from several widget classes, so a test can ask for a text without
// knowing which class draws it.
class VaultBrowseScreensTest : public VaultBrowseFixture {
protected:
    // Goes through the model, as other parts of the app would, and not through a click. Settling
    // here lets the pane follow the new selection before the caller reads it; content pointers
    // taken before this call should be fetched again.
    void select(const VaultItem& item)
    {
        model->items().setSelectedItemID(item.id);
        VornQtTestSupport::settle();
    }

    // Every text the pane shows now (labels, wrapped texts and button captions).
    static std::vector<QString> shownTexts(QWidget* root)
    {
        // The result mixes all five widget classes in a fixed order of classes, not in the order
        // on screen, and may hold the same text twice. Callers therefore only test for presence.
        std::vector<QString> texts;
        // findChildren searches the whole subtree and does not look at visibility, so the text of
        // a hidden label counts too. Where being visible matters, tests ask the widget itself with
        // isVisible() or isHidden().
        for (QLabel* label : root->findChildren<QLabel*>()) {
            texts.push_back(label->text());
        }
        for (auto* elided : widgetsOf<KeloElidedLabel>(root)) {
            texts.push_back(elided->text());
        }
        for (auto* text : widgetsOf<VaultBrowseLook::WrappedText>(root)) {
            texts.push_back(text->text());
        }
        for (auto* text : widgetsOf<VaultBrowseLook::ClampedText>(root)) {
            texts.push_back(text->text());
        }
        for (auto* glass : widgetsOf<VaultBrowseLook::GlassButton>(root)) {
            texts.push_back(glass->label());
        }
        for (auto* primary : widgetsOf<VaultBrowseLook::PrimaryButton>(root)) {
            texts.push_back(primary->label());
        }
        return texts;
    }

    // Compares whole texts, case included: "Copy" does not match a widget that reads "Copy
    // Number". A negative check with this helper only proves that no widget holds exactly this
    // text.
    static bool showsText(QWidget* root, const QString& text)
    {
        const auto texts = shownTexts(root);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    // Matches inside longer texts. It suits negative checks on secrets, where a part such as
    // "sk_live" must not turn up within a longer value, and texts whose surroundings a test leaves
    // open, such as a date in a sentence.
    static bool showsTextContaining(QWidget* root, const QString& part)
    {
        const auto texts = shownTexts(root);
        return std::any_of(texts.begin(), texts.end(), [&](const QString& text) { return text.contains(part); });
    }
};

// Compares the row count with the model's filtered items as well as with fixed numbers, so that a
// list lagging behind the model and a filter giving the wrong result both fail.
TEST_F(VaultBrowseScreensTest, ListShowsTheFilteredItemsAndFiltersOnEveryKeystroke)
{
    VaultItemListView list = listView();
    list.resize(335, 700);
    list.show();
    VornQtTestSupport::settle();
    EXPECT_EQ(list.rowList()->model()->rowCount(), static_cast<int>(model->items().filteredItems().size()));
    // The demo vault gives ten items outside the trash. This number comes back after the search is
    // cleared and in the Turkish list header, so a change to the demo vault has to be carried
    // through to those checks.
    EXPECT_EQ(list.rowList()->model()->rowCount(), 10);

    // No settle() follows the typing: the query, the rows and the header count have to be up to
    // date as soon as the key events have been handled.
    QTest::keyClicks(list.searchField(), "stripe");
    EXPECT_EQ(model->items().searchQuery(), "stripe");
    EXPECT_EQ(list.rowList()->model()->rowCount(), static_cast<int>(model->items().filteredItems().size()));
    EXPECT_GE(model->items().filteredItems().size(), 1U);
    EXPECT_TRUE(showsText(&list, QStringLiteral("All Items (%1)").arg(model->items().filteredItems().size())));

    // keyClicks adds to what the field already holds. Without clearing, the query would become
    // "stripezzzz nothing" and the message below would quote the wrong text.
    list.searchField()->clear();
    QTest::keyClicks(list.searchField(), "zzzz nothing");
    VornQtTestSupport::settle();
    EXPECT_EQ(list.rowList()->model()->rowCount(), 0);
    EXPECT_TRUE(showsText(&list, QStringLiteral("No secrets match 'zzzz nothing'")));
    auto* create = button(&list, QStringLiteral("Create Secret"));
    ASSERT_NE(create, nullptr);
    // The empty state's button only opens the editor sheet with a login draft; nothing is added to
    // the vault, so the count of ten at the end still holds.
    create->click();
    EXPECT_TRUE(model->editorSheet().showItemEditorSheet());
    EXPECT_EQ(model->editorSheet().draftNewItemKind(), VaultItemKind::login);

    // The same button is checked before and after its click: visible while there is a query,
    // hidden once the query is empty. Its pointer has to outlive the click, so the list hides the
    // button and keeps it.
    auto* clear = button(&list, QStringLiteral("Clear search"));
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->isVisible());
    clear->click();
    VornQtTestSupport::settle();
    EXPECT_EQ(model->items().searchQuery(), "");
    EXPECT_TRUE(list.searchField()->text().isEmpty());
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(list.rowList()->model()->rowCount(), 10);
}

// Guards against search text remembered from before an edit. The query stays typed while the item
// changes under it, so the row has to appear and disappear because of the edit alone.
TEST_F(VaultBrowseScreensTest, AnEditedItemsRowFollowsItsNewSearchTextNotItsOld)
{
    VaultItemListView list = listView();
    list.resize(335, 700);
    list.show();
    VornQtTestSupport::settle();
    // Reads the titles from the list's own item model and not from the view model, so what is
    // checked is what the view is given to draw.
    const auto rowTitles = [&] {
        QStringList titles;
        const QAbstractItemModel& rows = *list.rowList()->model();
        for (int row = 0; row < rows.rowCount(); ++row) {
            titles << rows.data(rows.index(row, 0), Qt::DisplayRole).toString();
        }
        return titles;
    };
    // Replaces the query as a user would, by clearing and typing, and returns the rows left. The
    // query stays in the field afterwards, which the edits below depend on.
    const auto search = [&](const char* query) {
        list.searchField()->clear();
        QTest::keyClicks(list.searchField(), query);
        VornQtTestSupport::settle();
        return rowTitles();
    };
    const VaultItem original = demoItem(VaultItemKind::login);
    // The title is never edited, so the one row expected is the same for each field. Comparing the
    // whole list also fails when a second item matches.
    const QStringList shownAlone = {VaultBrowseLook::qt(original.title)};
    // Fields the list searches but does not show in a row.
    const struct {
        const char* name;
        // Writes the given text into one searched field. Notes and username get other text around
        // it, so the search must match within a value and not only a whole one.
        std::function<void(VaultItem&, const std::string&)> set;
    } fields[] = {
        {"notes", [](VaultItem& item, const std::string& text) { item.notes = "see " + text + " here"; }},
        {"username", [](VaultItem& item, const std::string& text) { item.username = text + "@example.com"; }},
        {"tag", [](VaultItem& item, const std::string& text) { item.tags = {text}; }},
    };
    for (const auto& field : fields) {
        // Shows that no demo item matches before the edit, and leaves "quokka" typed. Without
        // this, a row found after the edit could have been there all along.
        EXPECT_TRUE(search("quokka").isEmpty()) << field.name;
        const auto& items = model->items().document().items;
        // Takes the item as it now stands in the document, not the original, so the edits from
        // earlier rounds are kept. It is a copy: the document changes only through upsertItem.
        VaultItem edited = *std::find_if(items.begin(), items.end(),
                                         [&](const VaultItem& candidate) { return candidate.id == original.id; });
        // The capital letter differs from the typed "quokka" on purpose of the check: a match
        // requires case to be ignored in the item's text. The search for "WOMBAT" below tests the
        // same from the query's side.
        field.set(edited, "Quokka");
        model->items().upsertItem(edited);
        VornQtTestSupport::settle();
        EXPECT_EQ(rowTitles(), shownAlone) << field.name << ": the new text shows the row under the typed query";

        field.set(edited, "wombat");
        // The query is still "quokka", so this edit takes away the only match. A list that kept
        // the old search text would go on showing the row.
        model->items().upsertItem(edited);
        VornQtTestSupport::settle();
        EXPECT_TRUE(rowTitles().isEmpty()) << field.name << ": the old text still shows the row";
        EXPECT_EQ(search("WOMBAT"), shownAlone) << field.name;
        // Removes the word from this field before the next round. If the notes still read "see
        // wombat here", the search for "WOMBAT" in the username round would succeed even if
        // usernames were not searched.
        field.set(edited, "plain");
        model->items().upsertItem(edited);
    }
}

TEST_F(VaultBrowseScreensTest, ClickingARowSelectsItAndCountsAsActivity)
{
    VaultItemListView list = listView();
    list.resize(335, 700);
    list.show();
    VornQtTestSupport::settle();
    // Moves the time on after the list has been set up, so a last activity equal to now can only
    // come from the click and not from opening the vault.
    clock->advance(5min);
    const QModelIndex second = list.rowList()->model()->index(1, 0);
    const QRect rect = list.rowList()->visualRect(second);
    // visualRect gives viewport coordinates, so the click is sent to the viewport and not to the
    // list widget. The point must lie on the row but outside its quick action, since a click there
    // copies and leaves the selection alone.
    QTest::mouseClick(list.rowList()->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 60, rect.center().y()));
    ASSERT_TRUE(model->items().selectedItemID().has_value());
    EXPECT_EQ(*model->items().selectedItemID(), model->items().filteredItems()[1].id);
    EXPECT_EQ(model->context().lastActivityDate(), clock->now());
}

TEST_F(VaultBrowseScreensTest, ClickOnTheHoveredQuickActionCopiesInsteadOfSelecting)
{
    // Starts with nothing selected, so that an empty selection at the end proves the click was not
    // also taken as a row click.
    model->items().setSelectedItemID(std::nullopt);
    VaultItemListView list = listView();
    list.resize(335, 700);
    list.show();
    VornQtTestSupport::settle();
    // A copy, so the expected secret is still at hand whatever the click does to the list.
    const VaultItem first = model->items().filteredItems().front();
    const QRect rect = list.rowList()->visualRect(list.rowList()->model()->index(0, 0));
    // The quick action's place is worked out from the row's rect by the same static function for
    // any row, so the test needs no pixel offsets of its own.
    const QPoint button = VaultItemRowView::quickActionRect(QRectF(rect)).center().toPoint();
    // The move comes first because the action belongs to the hovered row; the click then falls on
    // the same point.
    QTest::mouseMove(list.rowList()->viewport(), button);
    QTest::mouseClick(list.rowList()->viewport(), Qt::LeftButton, {}, button);
    EXPECT_FALSE(model->items().selectedItemID().has_value());
    // An item with a one-time code offers that code before its password. The expected code is
    // computed at the manual clock's time, which does not move between the click and the check, so
    // the two cannot fall in different periods.
    if (first.hasTOTP()) {
        EXPECT_EQ(clipboard->text(), OTPEngine::snapshot(first.totpURI, clock->now())->code);
    } else {
        EXPECT_EQ(clipboard->text(), effectiveCopySecret(first));
    }
    EXPECT_TRUE(clipboardIsConcealed());
}

TEST_F(VaultBrowseScreensTest, QuickActionsCopyTheLiveCodeTheSecretOrRestore)
{
    // The list is neither resized nor shown: runQuickAction takes a row number, so this test
    // covers the choice of action without painting or mouse positions.
    VaultItemListView list = listView();
    // Turns an id into the row it has now, since rows follow the order of the filtered items. For
    // an id that is not listed it gives the number of items, one past the last row.
    const auto rowOf = [&](const VornUUID& id) {
        const auto& items = model->items().filteredItems();
        return static_cast<int>(std::find_if(items.begin(), items.end(), [&](const VaultItem& i) { return i.id == id; }) -
                                items.begin());
    };
    const VaultItem github = demoItem(VaultItemKind::login);
    list.runQuickAction(rowOf(github.id));
    EXPECT_EQ(clipboard->text(), OTPEngine::snapshot(github.totpURI, clock->now())->code);
    EXPECT_TRUE(clipboardIsConcealed());

    const VaultItem note = demoItem(VaultItemKind::secureNote);
    list.runQuickAction(rowOf(note.id));
    EXPECT_EQ(clipboard->text(), note.notes);
    EXPECT_TRUE(clipboardIsConcealed());
    // The seconds come from the settings, so the check holds for whichever default delay is set.
    // The toast names the item's title and says that the copy is concealed.
    EXPECT_EQ(model->context().toastMessage().value_or(""),
              "Copied " + note.title + " (concealed · auto-clears in " +
                  std::to_string(model->settingsAndLinks().settings().clipboardClearSeconds) + "s)");

    // A trashed item with a seed is restored, not copied.
    model->items().moveToTrash(github);
    // A quick action depends on where the item is, so the same login that gave its live code above
    // is now reached through the trash. It is the only trashed item, hence row 0.
    model->items().setDestination(KeloSidebarDestination::trash());
    VornQtTestSupport::settle();
    ASSERT_EQ(list.rowList()->model()->rowCount(), 1);
    // Puts a known text on the clipboard first. If restoring also copied the code, this text would
    // be gone.
    clipboard->otherProgramCopies("untouched");
    list.runQuickAction(0);
    EXPECT_EQ(clipboard->text(), "untouched");
    EXPECT_EQ(model->items().trashedCount(), 0);
}

TEST_F(VaultBrowseScreensTest, TrashShowsTheBannerInRedAndEmptiesAtOnce)
{
    VaultItemListView list = listView();
    list.resize(335, 700);
    list.show();
    model->items().moveToTrash(demoItem(VaultItemKind::passkey));
    model->items().setDestination(KeloSidebarDestination::trash());
    VornQtTestSupport::settle();
    EXPECT_TRUE(showsText(&list, QStringLiteral("Trash (1)")));
    EXPECT_TRUE(showsText(&list, QStringLiteral("Auto-purged after 30 days")));
    auto* empty = button(&list, QStringLiteral("Empty Trash"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    // The trash view hides the combo box that the list otherwise carries; findChild returns the
    // first one found below the list.
    EXPECT_FALSE(list.findChild<QComboBox*>()->isVisible());
    // One click is the whole action: no confirmation is answered between it and the count of zero.
    empty->click();
    VornQtTestSupport::settle();
    EXPECT_EQ(model->items().trashedCount(), 0);
    EXPECT_TRUE(showsText(&list, QStringLiteral("Trash is empty")));
    EXPECT_TRUE(showsText(&list, QStringLiteral("Trash (0)")));
    // An empty trash has its own message and does not offer to create an item, unlike an empty
    // search result.
    EXPECT_EQ(button(&list, QStringLiteral("Create Secret")), nullptr);
    EXPECT_FALSE(empty->isVisible());
}

TEST_F(VaultBrowseScreensTest, FocusRequestFocusesTheSearchField)
{
    QWidget window;
    auto* list = new VaultItemListView(model->context(), model->items(), model->editorSheet(),
                                       model->settingsAndLinks(), &window);
    window.show();
    // A widget reports hasFocus() only while its window is the active one, so the window is
    // activated before focus is moved about.
    QApplication::setActiveWindow(&window);
    VornQtTestSupport::settle();
    // Puts the focus on the rows first, so that the request has to move it and the check cannot
    // pass on a field that was focused from the start.
    list->rowList()->setFocus();
    EXPECT_FALSE(list->searchField()->hasFocus());
    model->items().requestFocusSearch();
    VornQtTestSupport::settle();
    EXPECT_TRUE(list->searchField()->hasFocus());
}

TEST_F(VaultBrowseScreensTest, NoSelectionShowsTheEmptyInspector)
{
    model->items().setSelectedItemID(std::nullopt);
    VaultItemDetailView detail = detailView();
    VornQtTestSupport::settle();
    EXPECT_TRUE(detail.showsEmptyInspector());
    EXPECT_TRUE(showsText(&detail, QStringLiteral("Select a secret to inspect")));
}

TEST_F(VaultBrowseScreensTest, EveryKindShowsItsCardAndTheCommonCards)
{
    VaultItemDetailView detail = detailView();
    detail.resize(600, 900);
    detail.show();
    // Pairs each kind with the accessible name of its card and with whether a live code card is
    // expected; in the demo vault only the login has one.
    struct Case {
        VaultItemKind kind;
        const char* card;
        bool liveCode;
    };
    const Case cases[] = {
        {VaultItemKind::login, "Login", true},          {VaultItemKind::envSecret, ".env Bundle", false},
        {VaultItemKind::sshKey, "SSH Key", false},      {VaultItemKind::database, "Database", false},
        {VaultItemKind::apiToken, "API Token", false},  {VaultItemKind::secureNote, "Secure Note", false},
        {VaultItemKind::paymentCard, "Payment Card", false}, {VaultItemKind::passkey, "Passkey", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        const VaultItem item = demoItem(c.kind);
        select(item);
        QWidget* content = detail.content();
        ASSERT_NE(content, nullptr);
        // Finds cards by accessible name, which does not depend on their class or on their
        // captions, and thereby also checks that assistive tools get a name for them.
        const auto named = [&](const char* name) {
            const auto widgets = content->findChildren<QWidget*>();
            return std::any_of(widgets.begin(), widgets.end(),
                               [&](QWidget* w) { return w->accessibleName() == QString::fromUtf8(name); });
        };
        EXPECT_TRUE(named(c.card));
        EXPECT_TRUE(named("Header"));
        EXPECT_TRUE(named("Attachments"));
        EXPECT_TRUE(named("Dates"));
        // A secure note's own card already shows its notes, so the common Notes card is left out
        // for that kind and required for the others.
        EXPECT_EQ(named("Notes"), c.kind != VaultItemKind::secureNote);
        EXPECT_EQ(detail.liveCodeCard() != nullptr, c.liveCode);
        EXPECT_TRUE(showsText(content, VaultBrowseLook::qt(item.title)));
        for (const std::string& tag : item.tags) {
            EXPECT_TRUE(showsText(content, VaultBrowseLook::qt("#" + tag)));
        }
    }
}

TEST_F(VaultBrowseScreensTest, SecretsOpenMaskedRevealTogetherAndMaskAgainOnAnotherSelection)
{
    VaultItemDetailView detail = detailView();
    const VaultItem github = demoItem(VaultItemKind::login);
    select(github);
    auto* block = firstOf<VaultSecretPasswordBlock>(detail.content());
    ASSERT_NE(block, nullptr);
    // The mask here is 24 bullets; the database's block at the end of this test has 22. The number
    // is compared exactly, so a change to a demo item or to the masking can show up here.
    EXPECT_EQ(block->shownSecret(), VaultBrowseLook::qt(VaultBrowseText::bullets(24)));
    EXPECT_FALSE(showsText(detail.content(), VaultBrowseLook::qt(github.password)));
    // The concealed backup code is masked, the plain custom field shown.
    EXPECT_FALSE(showsText(detail.content(), QStringLiteral("7F4K-9QZ2")));
    EXPECT_TRUE(showsText(detail.content(), QStringLiteral("github.com-personal")));

    block->revealButton()->click();
    VornQtTestSupport::settle();
    // The block is looked up again because the reveal may have rebuilt the content, leaving the
    // earlier pointer dangling.
    block = firstOf<VaultSecretPasswordBlock>(detail.content());
    EXPECT_EQ(block->shownSecret(), VaultBrowseLook::qt(github.password));
    // Only the password's button was clicked, yet the concealed custom field shows as well: both
    // follow the one revealSecret state of the pane.
    EXPECT_TRUE(showsText(detail.content(), QStringLiteral("7F4K-9QZ2")));

    // An edit of the same item keeps the reveal; another item opens masked.
    VaultItem edited = *model->items().selectedItem();
    edited.notes = "edited";
    model->items().upsertItem(edited);
    VornQtTestSupport::settle();
    EXPECT_TRUE(detail.uiState().revealSecret());
    select(demoItem(VaultItemKind::database));
    // The reveal state belongs to the selected item and is reset when another id is selected, so a
    // secret is not shown merely because the one before it was.
    EXPECT_FALSE(detail.uiState().revealSecret());
    block = firstOf<VaultSecretPasswordBlock>(detail.content());
    EXPECT_EQ(block->shownSecret(), VaultBrowseLook::qt(VaultBrowseText::bullets(22)));
}

TEST_F(VaultBrowseScreensTest, LiveCodeTicksWithTheClockAndCopiesTheBareCode)
{
    VaultItemDetailView detail = detailView();
    const VaultItem github = demoItem(VaultItemKind::login);
    // 1'800'000'000 is a multiple of 30, so this moment is 10 seconds into a 30-second period and
    // leaves the 20 seconds checked below. The clock is set before the selection, so the card is
    // built at this time.
    clock->set(std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'010)));
    select(github);
    DetailTOTPLiveCard* card = detail.liveCodeCard();
    ASSERT_NE(card, nullptr);
    card->tick();
    ASSERT_TRUE(card->snapshot().has_value());
    // A copy: the following ticks replace the card's snapshot, while the first code and its
    // successor are needed for comparison to the end of the test.
    const OTPCodeSnapshot first = *card->snapshot();
    EXPECT_EQ(first.remainingSeconds, 20);
    EXPECT_EQ(card->statusText(), VaultBrowseLook::qt("Next code: " + first.nextCode + " · Refreshes in 20s"));

    // 10 + 16 = 26 seconds into the period: 4 are left and the code is still the first one.
    clock->advance(16s);
    card->tick();
    EXPECT_EQ(card->snapshot()->remainingSeconds, 4);
    EXPECT_EQ(card->snapshot()->code, first.code);
    // 26 + 5 = 31 seconds crosses the boundary by one. The code announced as next is now the
    // current one, with 29 seconds left.
    clock->advance(5s);
    card->tick();
    EXPECT_EQ(card->snapshot()->code, first.nextCode);
    EXPECT_EQ(card->snapshot()->remainingSeconds, 29);

    card->copyButton()->click();
    EXPECT_EQ(clipboard->text(), first.nextCode);
    EXPECT_TRUE(clipboardIsConcealed());
    // rfind with position 0 can only match at the start, so this is a starts-with test that leaves
    // the rest of the toast open.
    EXPECT_EQ(model->context().toastMessage().value_or("").rfind("Copied " + github.title + " 2FA", 0), 0U);

    card->showQRButton()->click();
    VornQtTestSupport::settle();
    EXPECT_TRUE(detail.uiState().showTOTPQR());
    ASSERT_NE(detail.qrPopover(), nullptr);
    // Closing the popover itself, and not through the button, must also clear the flag; otherwise
    // the state would claim that a closed popover is open.
    detail.qrPopover()->close();
    VornQtTestSupport::settle();
    EXPECT_FALSE(detail.uiState().showTOTPQR());
}

TEST_F(VaultBrowseScreensTest, LiveCodeCardHidesWhileTheSeedGivesNoCode)
{
    VaultItem item = demoItem(VaultItemKind::login);
    // The digit 1 is not in the base32 alphabet, so no seed can be decoded and no code computed.
    // The text is not empty, so the item still counts as having a seed and the card is built.
    item.totpURI = "not base32 1";
    model->items().upsertItem(item);
    VaultItemDetailView detail = detailView();
    VornQtTestSupport::settle();
    DetailTOTPLiveCard* card = detail.liveCodeCard();
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->snapshot().has_value());
    // isHidden() asks whether the card itself is hidden. The pane is never shown in this test, so
    // isVisible() would be false for its children in either case and prove nothing.
    EXPECT_TRUE(card->isHidden());
}

TEST_F(VaultBrowseScreensTest, LoginCopiesAndOpensOnlyWebAddresses)
{
    VaultItemDetailView detail = detailView();
    VaultItem github = demoItem(VaultItemKind::login);
    select(github);
    QWidget* content = detail.content();
    // The username is the first field row of a login's card, so a new row put before it would
    // change what this test copies.
    auto* usernameRow = firstOf<VaultFieldRow>(content);
    ASSERT_NE(usernameRow, nullptr);
    usernameRow->copyButton()->click();
    EXPECT_EQ(clipboard->text(), github.username);
    EXPECT_FALSE(clipboardIsConcealed());
    EXPECT_EQ(model->context().toastMessage().value_or(""), "Copied Username");

    firstOf<VaultSecretPasswordBlock>(content)->copyButton()->click();
    EXPECT_EQ(clipboard->text(), github.password);
    EXPECT_TRUE(clipboardIsConcealed());

    button(content, QStringLiteral("Open"))->click();
    ASSERT_EQ(opener->opened.size(), 1U);
    EXPECT_EQ(opener->opened[0], github.url);

    // A scheme that is not the web's is shown, never opened.
    github.url = "file:///etc/passwd";
    model->items().upsertItem(github);
    VornQtTestSupport::settle();
    // The button stays in place but is disabled, so the address can still be read. It is fetched
    // again because the edit may have rebuilt the content.
    auto* open = button(detail.content(), QStringLiteral("Open"));
    ASSERT_NE(open, nullptr);
    EXPECT_FALSE(open->isEnabled());
    EXPECT_TRUE(showsText(detail.content(), QStringLiteral("file:///etc/passwd")));
    // The model refuses the address as well, independent of the disabled button, so a call from
    // elsewhere does not reach the opener either. The count stays at the one web address opened
    // before.
    EXPECT_FALSE(model->settingsAndLinks().openWebURL("file:///etc/passwd"));
    EXPECT_EQ(opener->opened.size(), 1U);
}

TEST_F(VaultBrowseScreensTest, PaymentCardMasksNumberAndCVVAndCopiesWithoutBlanks)
{
    VaultItemDetailView detail = detailView();
    const VaultItem card = demoItem(VaultItemKind::paymentCard);
    select(card);
    QWidget* content = detail.content();
    const std::string group = VaultBrowseText::bullets(4);
    // Three groups of four bullets hide the first twelve digits; the last four stay readable so
    // that cards can be told apart.
    EXPECT_TRUE(showsText(content, VaultBrowseLook::qt(group + " " + group + " " + group + " 4242")));
    EXPECT_TRUE(showsText(content, VaultBrowseLook::qt(VaultBrowseText::bullets(3))));
    EXPECT_FALSE(showsText(content, QStringLiteral("318")));

    button(content, QStringLiteral("Copy Number"))->click();
    // The number is displayed in groups, "4242 4242 4242 4242", but copied as sixteen digits
    // without blanks. Copying works while the number is still masked.
    EXPECT_EQ(clipboard->text(), "4242424242424242");
    EXPECT_TRUE(clipboardIsConcealed());
    button(content, QStringLiteral("Copy CVV"))->click();
    EXPECT_EQ(clipboard->text(), "318");

    button(content, QStringLiteral("Reveal CVV"))->click();
    button(content, QStringLiteral("Reveal Number"))->click();
    VornQtTestSupport::settle();
    EXPECT_TRUE(showsText(detail.content(), QStringLiteral("318")));
    EXPECT_TRUE(showsText(detail.content(), QStringLiteral("4242 4242 4242 4242")));
    // Number and CVV each have their own button, and the captions change with the state, so
    // finding the new caption shows that the toggle can be taken back.
    EXPECT_NE(button(detail.content(), QStringLiteral("Mask Number")), nullptr);
    EXPECT_NE(button(detail.content(), QStringLiteral("Hide CVV")), nullptr);
}

// The card's own buttons and captions, and every date of the pane, are in the interface language.
TEST_F(VaultBrowseScreensTest, CardTextsAndDatesFollowTheInterfaceLanguage)
{
    VaultItem card = demoItem(VaultItemKind::paymentCard);
    // 2026-08-19 12:00 UTC
    card.createdAt = VaultItem::Date(std::chrono::seconds(1'787'140'800));
    model->items().upsertItem(card);
    VaultItemDetailView detail = detailView();
    select(card);
    // The item's time is noon UTC, which is 19 August in time zones less than twelve hours from
    // UTC, so the expected day does not hang on the zone of most machines.
    EXPECT_TRUE(showsTextContaining(detail.content(), QStringLiteral("19 Aug 2026")));
    EXPECT_TRUE(showsText(detail.content(), QStringLiteral("EXPIRES")));

    // The pane is already open: its captions and dates have to change in place, without a new
    // selection.
    model->settingsAndLinks().setLanguage(VornLanguage::tr);
    VornQtTestSupport::settle();
    QWidget* content = detail.content();
    EXPECT_TRUE(showsTextContaining(content, QStringLiteral("19 Ağu 2026")));
    // "Ağu" does not contain "Aug", so this catches a date anywhere in the pane that is still
    // formatted in English.
    EXPECT_FALSE(showsTextContaining(content, QStringLiteral("Aug")));
    for (const char* text : {"CVV'yi Göster", "CVV'yi Kopyala", "KART SAHİBİ", "SON KULLANMA"}) {
        EXPECT_TRUE(showsText(content, QString::fromUtf8(text))) << text;
    }
    for (const char* text : {"Reveal CVV", "Copy CVV", "CARDHOLDER", "EXPIRES"}) {
        EXPECT_FALSE(showsText(content, QString::fromUtf8(text))) << text;
    }
    button(content, QStringLiteral("CVV'yi Göster"))->click();
    VornQtTestSupport::settle();
    EXPECT_TRUE(showsText(detail.content(), QStringLiteral("CVV'yi Gizle")));
    // The current language is set through a static function and is not part of this fixture's
    // model, so it is put back to English for the tests that run after this one.
    VornLanguages::setCurrent(VornLanguage::en);
}

TEST_F(VaultBrowseScreensTest, PasskeyAndNoteCopiesChooseConcealmentByField)
{
    VaultItemDetailView detail = detailView();
    const VaultItem passkey = demoItem(VaultItemKind::passkey);
    select(passkey);
    auto rows = widgetsOf<VaultFieldRow>(detail.content());
    // The rows are used by position below, so the count is asserted first: a missing row ends the
    // test here and does not lead to reading past the end.
    ASSERT_EQ(rows.size(), 3U);
    rows[0]->copyButton()->click();
    EXPECT_EQ(clipboard->text(), "apple.com");
    EXPECT_FALSE(clipboardIsConcealed());
    // The credential ID is copied with the concealed marker although its row shows it in full, as
    // the check below confirms. Whether a copy is concealed is decided per field, not by whether
    // the value is masked.
    rows[2]->copyButton()->click();
    EXPECT_EQ(clipboard->text(), passkey.passkey->credentialID);
    EXPECT_TRUE(clipboardIsConcealed());
    EXPECT_EQ(rows[2]->shownValue(), VaultBrowseLook::qt(passkey.passkey->credentialID));

    const VaultItem note = demoItem(VaultItemKind::secureNote);
    select(note);
    EXPECT_TRUE(showsText(detail.content(), VaultBrowseLook::qt(note.notes)));
    button(detail.content(), QStringLiteral("Copy Concealed"))->click();
    EXPECT_EQ(clipboard->text(), note.notes);
    EXPECT_TRUE(clipboardIsConcealed());
}

TEST_F(VaultBrowseScreensTest, DatabaseAndSSHCards)
{
    VaultItemDetailView detail = detailView();
    const VaultItem database = demoItem(VaultItemKind::database);
    select(database);
    EXPECT_TRUE(showsText(detail.content(), QStringLiteral("POSTGRESQL Connection")));
    EXPECT_TRUE(showsText(detail.content(), QStringLiteral("5432")));
    EXPECT_TRUE(showsText(detail.content(), QStringLiteral("vorn_analytics")));
    firstOf<VaultFieldRow>(detail.content())->copyButton()->click();
    EXPECT_EQ(clipboard->text(), "postgres");
    EXPECT_EQ(model->context().toastMessage().value_or(""), "Copied DB Username");

    const VaultItem ssh = demoItem(VaultItemKind::sshKey);
    select(ssh);
    EXPECT_TRUE(showsText(detail.content(), QStringLiteral("SSH Keypair (ED25519)")));
    // The key is many lines long, so the check looks for its header inside the texts; a comparison
    // with whole texts would miss a key shown with anything around it.
    EXPECT_FALSE(showsTextContaining(detail.content(), QStringLiteral("BEGIN OPENSSH")));
    button(detail.content(), QStringLiteral("Copy"))->click();
    EXPECT_EQ(clipboard->text(), ssh.ssh->privateKey);
    EXPECT_TRUE(clipboardIsConcealed());
    button(detail.content(), QStringLiteral("Copy Public Key"))->click();
    EXPECT_EQ(clipboard->text(), ssh.ssh->publicKey);
    // The public key is meant to be handed out, so its copy carries no concealed marker, while the
    // private key copied just before does.
    EXPECT_FALSE(clipboardIsConcealed());
    button(detail.content(), QStringLiteral("Reveal"))->click();
    VornQtTestSupport::settle();
    EXPECT_TRUE(showsTextContaining(detail.content(), QStringLiteral("BEGIN OPENSSH")));
    EXPECT_NE(button(detail.content(), QStringLiteral("Hide")), nullptr);
}

TEST_F(VaultBrowseScreensTest, EnvBundleMasksSecretsCopiesAndRunsTheBundle)
{
    VaultItemDetailView detail = detailView();
    const VaultItem bundle = demoItem(VaultItemKind::envSecret);
    select(bundle);
    QWidget* content = detail.content();
    EXPECT_TRUE(showsText(content, QStringLiteral(".env Secret Variables (5)")));
    EXPECT_TRUE(showsText(content, QStringLiteral("production")));
    EXPECT_FALSE(showsTextContaining(content, QStringLiteral("sk_live")));

    button(content, QStringLiteral("Copy STRIPE_SECRET_KEY"))->click();
    // The entry is taken by its position: STRIPE_SECRET_KEY is the fourth of the demo bundle's
    // five variables. Reordering them would break this test and the file comparison below.
    EXPECT_EQ(clipboard->text(), bundle.envEntries[3].value);
    EXPECT_TRUE(clipboardIsConcealed());
    button(content, QStringLiteral("Copy APP_ENV"))->click();
    EXPECT_EQ(clipboard->text(), "production");
    EXPECT_FALSE(clipboardIsConcealed());
    button(content, QStringLiteral("Copy .env"))->click();
    EXPECT_EQ(clipboard->text(), ImportExportEngine::serializeDotEnv(bundle.envEntries));
    // The whole bundle is concealed because it holds secret values, even though a single plain
    // variable such as APP_ENV is copied without the marker.
    EXPECT_TRUE(clipboardIsConcealed());

    // The button runs nothing by itself: it hands the bundle's id to the runner and moves to the
    // destination where the runner is.
    button(content, QStringLiteral("Run Command with .env"))->click();
    EXPECT_EQ(model->tools().envRunnerItemID(), std::optional<VornUUID>(bundle.id));
    EXPECT_EQ(model->items().destination(), KeloSidebarDestination::sshAndEnv());
}

TEST_F(VaultBrowseScreensTest, EnvBundleComparesWithARegularFileOffTheMainThread)
{
    VaultItemDetailView detail = detailView();
    const VaultItem bundle = demoItem(VaultItemKind::envSecret);
    select(bundle);
    const auto path = root() / "disk.env";
    {
        // The inner scope closes the stream, so the content has been written out before the pane's
        // job reads the file.
        std::ofstream file(path);
        // Sets up one of each outcome: APP_ENV differs from the vault's "production", REDIS_URL is
        // the same, EXTRA is only on disk, and JWT_SIGNING_SECRET is only in the vault.
        file << "APP_ENV=staging\nREDIS_URL=" << bundle.envEntries[2].value << "\nEXTRA=1\n";
    }
    // Scripts the answer of the next open panel; it has to be set before the click that asks for a
    // file.
    dialogs->nextOpen = path;
    button(detail.content(), QStringLiteral("Diff vs Disk .env"))->click();
    // The comparison comes back from a background job, so the result is awaited and not expected
    // right after the click.
    ASSERT_TRUE(waitUntil([&] { return detail.uiState().envDiffResults().has_value(); }));
    const auto& results = *detail.uiState().envDiffResults();
    std::map<std::string, EnvDiffStatus> statuses;
    for (const EnvDiffEntry& entry : results) {
        statuses[entry.key] = entry.status;
    }
    EXPECT_EQ(statuses["APP_ENV"], EnvDiffStatus::changed);
    EXPECT_EQ(statuses["REDIS_URL"], EnvDiffStatus::unchanged);
    // The statuses are seen from the disk file towards the vault: a key found only on disk is
    // "removed", one found only in the vault is "added".
    EXPECT_EQ(statuses["EXTRA"], EnvDiffStatus::removed);
    EXPECT_EQ(statuses["JWT_SIGNING_SECRET"], EnvDiffStatus::added);
    VornQtTestSupport::settle();
    EXPECT_TRUE(showsText(detail.content(), QStringLiteral("- DISK")));
    EXPECT_TRUE(showsText(detail.content(), QStringLiteral("Disk .env Diff Summary")));
    // The summary names keys only, never values.
    EXPECT_FALSE(showsTextContaining(detail.content(), QStringLiteral("staging\n")));
    button(detail.content(), QStringLiteral("Dismiss"))->click();
    EXPECT_FALSE(detail.uiState().envDiffResults().has_value());

    // A folder is refused before anything is read, and says so.
    dialogs->nextOpen = root();
    VornQtTestSupport::settle();
    button(detail.content(), QStringLiteral("Diff vs Disk .env"))->click();
    // Waits for the error toast, since the refusal need not have arrived when click() returns. The
    // results, dismissed before, must still be empty afterwards.
    ASSERT_TRUE(
        waitUntil([&] { return model->context().toastIsError() && model->context().toastMessage().has_value(); }));
    EXPECT_FALSE(detail.uiState().envDiffResults().has_value());
}

TEST_F(VaultBrowseScreensTest, TrashedItemShowsTheBannerAndNoActions)
{
    VaultItemDetailView detail = detailView();
    const VaultItem github = demoItem(VaultItemKind::login);
    model->items().moveToTrash(github);
    model->items().setDestination(KeloSidebarDestination::trash());
    // The selection comes after the change of destination: the pane shows only an item that the
    // list shows, and the login is listed only in the trash by now.
    select(github);
    // Three days and one hour leave 26 days and 23 hours of the 30; the text says 27, so a day
    // that has begun still counts as a whole one. The extra hour keeps the check off the exact
    // boundary.
    clock->advance(24h * 3 + 1h);
    // Moving the manual clock changes neither the item nor the selection, so the pane is told to
    // rebuild to work out the remaining days anew.
    detail.rebuildNow();
    EXPECT_TRUE(showsText(detail.content(), QStringLiteral("This item is in Trash")));
    EXPECT_TRUE(showsText(detail.content(), QStringLiteral("Automatically purged permanently in 27 days unless restored.")));
    EXPECT_EQ(detail.liveCodeCard(), nullptr);
    EXPECT_EQ(button(detail.content(), QStringLiteral("Edit")), nullptr);
    button(detail.content(), QStringLiteral("Delete Forever"))->click();
    VornQtTestSupport::settle();
    EXPECT_EQ(model->items().trashedCount(), 0);
    EXPECT_TRUE(detail.showsEmptyInspector());
}

TEST_F(VaultBrowseScreensTest, TurkishTextsFollowTheLanguage)
{
    // Here the language is set before the views exist, so this covers texts chosen while building;
    // the payment card test covers a change under an open pane.
    model->settingsAndLinks().setLanguage(VornLanguage::tr);
    VaultItemDetailView detail = detailView();
    select(demoItem(VaultItemKind::database));
    EXPECT_TRUE(showsText(detail.content(), QStringLiteral("VornQuery'de Aç")));
    EXPECT_TRUE(showsText(detail.content(), QStringLiteral("Kullanıcı Adı")));
    // This title stays the same in Turkish, which the check pins down beside the translated
    // captions.
    EXPECT_TRUE(showsText(detail.content(), QStringLiteral("POSTGRESQL Connection")));
    VaultItemListView list = listView();
    EXPECT_TRUE(showsText(&list, QStringLiteral("Tüm Öğeler (10)")));
}

} // namespace

// With the focus in the list, the arrow keys, Home, End and the page keys move the selection, and the detail
// pane follows it; the search field names Ctrl+F.
TEST_F(VaultBrowseScreensTest, ListKeysMoveTheSelectionAndTheDetailFollows)
{
    QWidget window;
    // Both views are children of the window, which deletes them when it leaves scope; they share
    // one model, and that is the only link between them.
    auto* list = new VaultItemListView(model->context(), model->items(), model->editorSheet(),
                                       model->settingsAndLinks(), &window);
    auto* detail = new VaultItemDetailView(model->context(), model->vaultFiles(), model->items(),
                                           model->editorSheet(), model->tools(), model->settingsAndLinks(), &window);
    list->setGeometry(0, 0, 335, 400);
    detail->setGeometry(340, 0, 600, 400);
    window.resize(950, 400);
    window.show();
    QApplication::setActiveWindow(&window);
    // Key handling depends on focus, and focus on an active window, so the test stops here if the
    // window system does not activate it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(list->searchField()->placeholderText().contains(QStringLiteral("(Ctrl+F)")));
    const KeloItemList& listed = model->items().filteredItems();
    // Copies the items in their listed order, so the expected ids stay put even if the list is
    // rebuilt while keys are pressed.
    const std::vector<VaultItem> items(listed.begin(), listed.end());
    ASSERT_GE(items.size(), 4U);
    select(items[0]);
    list->rowList()->setFocus();

    // Sends the key to the row list, lets the detail pane catch up, and returns the selected id,
    // or a default one when nothing is selected.
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(list->rowList(), key);
        VornQtTestSupport::settle();
        return model->items().selectedItemID().value_or(VornUUID());
    };
    EXPECT_EQ(press(Qt::Key_Down), items[1].id);
    EXPECT_TRUE(showsText(detail, QString::fromStdString(items[1].title)));
    EXPECT_EQ(press(Qt::Key_Down), items[2].id);
    EXPECT_EQ(press(Qt::Key_Up), items[1].id);
    EXPECT_EQ(press(Qt::Key_End), items.back().id);
    EXPECT_TRUE(showsText(detail, QString::fromStdString(items.back().title)));
    EXPECT_EQ(press(Qt::Key_Home), items[0].id);
    // How far a page goes depends on the heights of the view and the rows, so only a move away
    // from the first item is required.
    EXPECT_NE(press(Qt::Key_PageDown), items[0].id);
    // A selection made elsewhere (a click, a menu) is where the keys go on from.
    select(items[2]);
    EXPECT_EQ(press(Qt::Key_Down), items[3].id);
}

// A renderer keeps the drawings many rows share (ground, kind tile, pill, star); a row drawn after others, in
// another state, width, kind or environment, must look exactly as a fresh renderer draws it.
TEST_F(VaultBrowseScreensTest, RowsDrawnAfterOtherRowsLookAsAFreshRendererDrawsThem)
{
    // Read once and passed to both renderers, so a text that depends on the time cannot differ
    // between the two drawings.
    const auto now = model->clock().now();
    // Paints one row onto an image of exactly the row's size. The black ground is the same for
    // both renderers, so whatever the row leaves unpainted or half transparent compares equal.
    const auto draw = [&](const VaultItemRowView::Renderer& renderer, const VaultItem& item, int width,
                          bool selected, bool hovered) {
        const int height = static_cast<int>(renderer.height(item));
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        renderer.paint(painter, QRectF(0, 0, width, height), item, VaultItemRowView::State {selected, hovered, now});
        return image;
    };
    // A copy: the favourite and the production environment set below reach only the drawing and
    // never the vault.
    std::vector<VaultItem> items = model->items().document().items;
    ASSERT_GE(items.size(), 3U);
    items[1].isFavorite = true;
    items[2].environment = SecretEnvironment::production;
    struct Case {
        std::size_t item;
        int width;
        bool selected;
        bool hovered;
    };
    // The order matters, as each case is drawn after all before it. Selection, hover, width, item
    // and environment change in turn, and the last case repeats the first to show that the
    // drawings in between left nothing behind.
    const Case cases[] = {{0, 320, false, false}, {0, 320, true, false}, {0, 320, false, true}, {0, 260, false, false},
                          {1, 320, false, false}, {2, 320, true, false}, {2, 260, false, true}, {0, 320, false, false}};
    // Lives outside the loop so that it carries its kept drawings from case to case, while the
    // renderer to compare with is made anew each time.
    VaultItemRowView::Renderer reused;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item << ", width " << c.width << ", selected " << c.selected
                                        << ", hovered " << c.hovered);
        const VaultItemRowView::Renderer fresh;
        EXPECT_EQ(draw(reused, items[c.item], c.width, c.selected, c.hovered),
                  draw(fresh, items[c.item], c.width, c.selected, c.hovered));
    }
}

// A search that hides the selected item empties the detail pane with the selection; an item selected while the
// list hides it (as an edit that no longer matches leaves it) shows only once the list shows it again.
TEST_F(VaultBrowseScreensTest, DetailShowsOnlyAnItemTheListShows)
{
    VaultItemDetailView detail = detailView();
    detail.resize(600, 500);
    detail.show();
    const VaultItem login = demoItem(VaultItemKind::login);
    const VaultItem card = demoItem(VaultItemKind::paymentCard);
    select(login);
    ASSERT_FALSE(detail.showsEmptyInspector());

    // Searching for the card's title filters the login out. The selection is dropped with it, so
    // the pane empties because nothing is selected any more.
    model->items().setSearchQuery(card.title);
    VornQtTestSupport::settle();
    EXPECT_FALSE(model->items().selectedItemID().has_value());
    EXPECT_TRUE(detail.showsEmptyInspector());

    // Now the id is set while the list still hides the item. The selection is accepted, but the
    // pane stays empty, which is a different path from the cleared selection above.
    select(login);
    EXPECT_TRUE(detail.showsEmptyInspector());
    // Nothing is selected again here: the id set under the filter was kept, and the pane shows the
    // item as soon as the list does.
    model->items().setSearchQuery("");
    VornQtTestSupport::settle();
    EXPECT_FALSE(detail.showsEmptyInspector());
    EXPECT_TRUE(showsText(&detail, QString::fromStdString(login.title)));
}

// The search field's placeholder ends with its shortcut, readable at the column's narrowest and default widths in
// both languages; where the whole text does not fit, the description is cut before it.
TEST_F(VaultBrowseScreensTest, SearchPlaceholderKeepsItsShortcutVisible)
{
    for (const VornLanguage language : {VornLanguage::en, VornLanguage::tr}) {
        model->settingsAndLinks().setLanguage(language);
        for (const int width : {280, 335, 420}) {
            SCOPED_TRACE(std::to_string(width) + (language == VornLanguage::tr ? " tr" : " en"));
            // A new list for each width and language, so no placeholder is carried over from a
            // wider or differently translated one.
            VaultItemListView list = listView();
            list.resize(width, 500);
            list.show();
            VornQtTestSupport::settle();
            QLineEdit* field = list.searchField();
            const QString placeholder = field->placeholderText();
            // The ellipsis is required at all three widths, also at 420. Together with the width
            // check below, it makes sure the text was shortened before the shortcut and not by the
            // field's edge.
            EXPECT_TRUE(placeholder.endsWith(QStringLiteral("… (Ctrl+F)"))) << placeholder.toStdString();
            // Room as QLineEdit gives its text: the contents less a margin of 2 on each side.
            EXPECT_LE(QFontMetrics(field->font()).horizontalAdvance(placeholder), field->contentsRect().width() - 4)
                << placeholder.toStdString();
            if (width == 280) {
                VornQtTestSupport::shot(list, language == VornLanguage::tr ? "search-placeholder-tr"
                                                                           : "search-placeholder-en",
                                        width);
            }
        }
    }
}

// A secure note's row previews its lines as one line of words; controls other than line breaks stay spelled out.
TEST_F(VaultBrowseScreensTest, ANoteRowPreviewsItsLinesAsOneLine)
{
    VaultItem note = demoItem(VaultItemKind::secureNote);
    note.title = "Home";
    // Holds three kinds of line break, a bare newline, a carriage return with newline, and the
    // Unicode line separator, and ends in an escape character, which is a control but no line
    // break.
    note.notes = "Wifi: G\nAlarm: 4711\r\nGate:\u2028" "12\x1b";
    model->items().upsertItem(note);
    // Each break becomes one blank, the two-character "\r\n" included, so "4711\r\nGate:" reads
    // "4711 Gate:". The escape character appears as the four visible characters \x1b and does not
    // vanish.
    EXPECT_EQ(VaultItemRowView::subtitleText(note, VornLanguage::en), QStringLiteral("Wifi: G Alarm: 4711 Gate: 12\\x1b"));

    VaultItemListView list = listView();
    list.resize(335, 300);
    list.show();
    VornQtTestSupport::settle();
    VornQtTestSupport::shot(list, "note-row-preview", 335);
}
