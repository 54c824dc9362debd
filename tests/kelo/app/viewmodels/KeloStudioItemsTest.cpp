/*
 * Runs the items part of a view model against a freshly created vault and checks what it leaves
 * behind: the document, its published lists and counts, the toasts, the selection and the vault
 * file. A test builds an item, passes it to the view model and looks up the stored version again,
 * since its own copy doesn't follow later changes. Where the vault file is read back, pending
 * saves are flushed first. The filtered list is also compared with a plain recomputation that
 * matches and sorts every item anew. Some tests compare the address of the item storage before and
 * after an edit, which shows whether the document was changed in place or copied.
 */
#include "KeloStudioViewModelFixture.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <QLocale>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <unicode/uloc.h>


#include "HostileFileNames.h"
#include "SystemSources.h"
#include "kelo/core/models/VaultAttachment.h"
#include "vornkit/localization/VornNameOrder.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "KeloStudioPublishing.h"

namespace {

using namespace std::chrono_literals;

class KeloStudioItemsTest : public KeloStudioCreatedVaultFixture {
protected:
    // Returns a reference into the live document's item vector, so it holds just until the
    // document next changes. Tests that edit an item copy it first, change the copy and upsert
    // that.
    const VaultItem& stored(const VornUUID& id)
    {
        for (const VaultItem& candidate : model->items().document().items) {
            if (candidate.id == id) {
                return candidate;
            }
        }
        // An unknown id throws instead of returning a placeholder, so a test that has lost its
        // item stops here and doesn't go on to compare default values.
        throw std::runtime_error("no such item");
    }

    // A template because the callers pass different list types; it needs nothing more than
    // iteration and a title on each element. The order is kept, so comparing the result checks
    // sorting as well as content.
    template <typename List>
    std::vector<std::string> titles(const List& items)
    {
        std::vector<std::string> out;
        for (const auto& i : items) {
            out.push_back(i.title);
        }
        return out;
    }

    // Writes a file of exactly the given length under the test's root and returns its path. The
    // callers depend on name and length, not on the fill byte, and a size of 0 gives an empty
    // file.
    std::filesystem::path fileOfSize(const std::string& name, std::size_t size)
    {
        const auto path = root() / name;
        VornTestFiles::writeBytes(path, std::vector<std::uint8_t>(size, 0x5A));
        return path;
    }
};

TEST_F(KeloStudioItemsTest, EachFieldPublishesFromTheItemsPart)
{
    KeloStudioViewModel& vm = *model;
    // This login is built but never upserted: selecting its id must publish and read back even
    // though the document holds no such item.
    const VaultItem login = item(VaultItemKind::login, "Login");
    using Case = PublishedFieldCase<KeloStudioItems>;
    // Each case names a property and its change signal, then gives a setter call and a check that
    // the new value reads back. A further published field needs one more case here.
    expectEachFieldPublishes<KeloStudioItems>(
        vm.items(),
        {Case{"selectedItemID", &KeloStudioItems::selectedItemIDChanged,
              [&](KeloStudioItems& i) { i.setSelectedItemID(login.id); },
              [&](const KeloStudioItems& i) { return i.selectedItemID() == login.id; }},
         Case{"searchFocusNonce", &KeloStudioItems::searchFocusNonceChanged,
              [](KeloStudioItems& i) { i.setSearchFocusNonce(9); },
              [](const KeloStudioItems& i) { return i.searchFocusNonce() == 9; }}});
}

TEST_F(KeloStudioItemsTest, AnEditSignalsTheDocumentAndTheListsItChangedFromTheItemsPart)
{
    KeloStudioViewModel& vm = *model;
    // The spies are attached before the edit, as a spy doesn't count signals sent before it
    // existed.
    QSignalSpy document(&vm.items(), &KeloStudioItems::documentChanged);
    QSignalSpy list(&vm.items(), &KeloStudioItems::filteredItemsChanged);
    QSignalSpy active(&vm.items(), &KeloStudioItems::activeItemCountChanged);
    QSignalSpy bundles(&vm.items(), &KeloStudioItems::envSecretItemsChanged);

    vm.items().upsertItem(item(VaultItemKind::envSecret, "Bundle"));
    // Lower bounds, because one upsert may signal the same list more than once; what must not
    // happen is that one of the four stays silent. An env bundle is used since it belongs to the
    // bundle list as well as to the general ones.
    EXPECT_GE(document.count(), 1);
    EXPECT_GE(list.count(), 1);
    EXPECT_GE(active.count(), 1);
    EXPECT_GE(bundles.count(), 1);
    EXPECT_EQ(vm.items().activeItemCount(), 1);
    EXPECT_EQ(vm.items().envSecretItems().size(), 1u);
}

TEST_F(KeloStudioItemsTest, EveryChangeOfAKeptListItemSignalsThatListWithTheNewContents)
{
    KeloStudioViewModel& vm = *model;
    using List = const KeloItemList& (KeloStudioItems::*)() const;
    // Each row joins a kind of item to the getter of its kept list and to that list's signal, both
    // as member pointers, so one loop body serves all three. The favoriteTOTP flag makes the loop
    // mark its two logins as favourites and give them a TOTP URI.
    const struct {
        const char* name;
        VaultItemKind kind;
        bool favoriteTOTP;
        List list;
        void (KeloStudioItems::*changed)();
    } kinds[] = {
        {"SSH key", VaultItemKind::sshKey, false, &KeloStudioItems::sshKeyItems, &KeloStudioItems::sshKeyItemsChanged},
        {".env bundle", VaultItemKind::envSecret, false, &KeloStudioItems::envSecretItems,
         &KeloStudioItems::envSecretItemsChanged},
        {"favourite TOTP", VaultItemKind::login, true, &KeloStudioItems::favoriteTOTPItems,
         &KeloStudioItems::favoriteTOTPItemsChanged},
    };
    for (const auto& kind : kinds) {
        // One item stays untouched while the other goes through the steps. The untouched one goes
        // in first and new items are placed at the front, so the changing item is expected ahead
        // of it: "SSH key", then "SSH key kept".
        VaultItem kept = item(kind.kind, std::string(kind.name) + " kept");
        VaultItem changing = item(kind.kind, std::string(kind.name));
        for (VaultItem* each : {&kept, &changing}) {
            each->isFavorite = kind.favoriteTOTP;
            if (kind.favoriteTOTP) {
                each->totpURI = "otpauth://totp/ACME:ada?secret=JBFHX9CSUMMI2IFV";
            }
        }
        vm.items().upsertItem(kept);

        const std::string edited = std::string(kind.name) + " edited";
        const std::string renamed = std::string(kind.name) + " renamed";
        // Looks the item up anew at each call, so the edit starts from what the steps before left
        // stored and changes nothing but the title.
        const auto rename = [&](const std::string& title) {
            VaultItem changed = stored(changing.id);
            changed.title = title;
            vm.items().upsertItem(changed);
        };
        // The steps build on each other and can't be reordered: "restore" expects the title given
        // by the in-place edit two steps earlier, and "delete" starts from the restored item.
        const struct {
            const char* name;
            std::function<void()> change;
            std::vector<std::string> expected;
            // Made once the save and the audit of the change before have let go of the document, so the item
            // changes where it lies and the lists are kept, not made again.
            bool whereItLies = false;
        } steps[] = {
            {"add", [&] { vm.items().upsertItem(changing); }, {kind.name, kept.title}},
            {"edit while a save reads the document", [&] { rename(edited); }, {edited, kept.title}},
            {"edit where it lies, no save in flight", [&] { rename(renamed); }, {renamed, kept.title}, true},
            {"trash", [&] { vm.items().moveToTrash(stored(changing.id)); }, {kept.title}},
            {"restore", [&] { vm.items().restoreFromTrash(stored(changing.id)); }, {renamed, kept.title}},
            {"delete",
             [&] {
                 // The stored item is fetched again for the second call, because moving it to the
                 // Trash has changed the document in between.
                 vm.items().moveToTrash(stored(changing.id));
                 vm.items().permanentlyDeleteItem(stored(changing.id));
             },
             {kept.title}},
        };
        for (const auto& step : steps) {
            // Moves time on by a second, so that the change made by this step isn't stamped with
            // the same time as the one before.
            clock->advance(1s);
            // What a listener of the list sees when it is told.
            std::vector<std::vector<std::string>> heard;
            // The handler reads the list at the moment the signal arrives. A signal sent before
            // the list was brought up to date would record the old titles and fail the comparison
            // below.
            const QMetaObject::Connection connection = QObject::connect(
                &vm.items(), kind.changed, [&] { heard.push_back(titles((vm.items().*kind.list)())); });
            bool inPlace = false;
            // An ordinary step leaves the loop after one pass. The in-place step gets up to ten
            // tries with growing pauses of 50 ms, 100 ms and so on to 500 ms, as a worker may
            // still hold the document after the saves are flushed. Trying again is harmless: the
            // rename sets the same title each time.
            for (int attempt = 1; attempt <= 10 && !inPlace; ++attempt) {
                if (step.whereItLies) {
                    flushSaves();
                    std::this_thread::sleep_for(attempt * 50ms);
                    // Drops what was heard in an earlier try or during the pause, so that the last
                    // entry belongs to the edit about to be made.
                    heard.clear();
                }
                // The address of the first item stands for the whole storage. If it is unchanged
                // after the edit, the items weren't copied into a new vector.
                const VaultItem* storage = vm.items().document().items.data();
                step.change();
                inPlace = !step.whereItLies || vm.items().document().items.data() == storage;
            }
            // The handler writes to a vector that lives for this step alone, so it must be
            // disconnected before the step ends. This comes ahead of the assertions because a
            // failing ASSERT returns from the test at once.
            QObject::disconnect(connection);
            ASSERT_TRUE(inPlace) << kind.name << ": every edit found the document still lent to a worker";
            ASSERT_FALSE(heard.empty()) << kind.name << ": " << step.name << " was not signalled";
            // The last thing heard must be the final state; earlier signals of the same step may
            // show something in between. The next check reads the list directly, so signal and
            // getter are held to the same answer.
            EXPECT_EQ(heard.back(), step.expected) << kind.name << ": " << step.name;
            EXPECT_EQ(titles((vm.items().*kind.list)()), step.expected) << kind.name << ": " << step.name;
        }
    }
}

TEST_F(KeloStudioItemsTest, PasswordChangesKeepAHistoryOfTwentyNewestFirst)
{
    KeloStudioViewModel& vm = *model;
    VaultItem login = item(VaultItemKind::login, "Mail");
    login.password = "p0";
    vm.items().upsertItem(login);
    const auto created = stored(login.id).passwordChangedAt;

    // Upserting the item exactly as stored must not count as a password change, so no history
    // entry appears.
    VaultItem same = stored(login.id);
    vm.items().upsertItem(same);
    EXPECT_TRUE(stored(login.id).passwordHistory.empty());

    // Each pass retires the password before it, so 21 changes retire p0 to p20, which is 21
    // values. With room for twenty the oldest, p0, drops out: p20 is at the front, p1 at the back,
    // and p21 is the current password.
    for (int i = 1; i <= 21; ++i) {
        clock->advance(1min);
        VaultItem edited = stored(login.id);
        edited.password = "p" + std::to_string(i);
        vm.items().upsertItem(edited);
    }
    const VaultItem& result = stored(login.id);
    ASSERT_EQ(result.passwordHistory.size(), 20u);
    EXPECT_EQ(result.passwordHistory.front().value, "p20");
    EXPECT_EQ(result.passwordHistory.back().value, "p1");
    EXPECT_GT(result.passwordChangedAt, created);

    // An empty stored password adds no entry, and a caller's own history is never taken.
    VaultItem empty = item(VaultItemKind::login, "Empty");
    vm.items().upsertItem(empty);
    VaultItem filled = stored(empty.id);
    filled.password = "now set";
    filled.passwordHistory.push_back(PasswordHistoryEntry{VornUUID::random(), "forged", filled.createdAt});
    vm.items().upsertItem(filled);
    EXPECT_TRUE(stored(empty.id).passwordHistory.empty());
}

TEST_F(KeloStudioItemsTest, APasswordDifferingOnlyInNormalisationIsNoChange)
{
    KeloStudioViewModel& vm = *model;
    VaultItem login = item(VaultItemKind::login, "Café");
    // Here the accented letter is the single code point U+00E9; the edit below spells it as "e"
    // followed by the combining accent U+0301. The two are canonically equivalent but differ as
    // bytes, so a plain string comparison would take this for a new password.
    login.password = "caf\u00e9-2024";
    vm.items().upsertItem(login);
    const auto changedAt = stored(login.id).passwordChangedAt;
    // Without this step a wrongly renewed change time could equal the old one, and the last check
    // would pass for nothing.
    clock->advance(1min);
    VaultItem decomposed = stored(login.id);
    decomposed.password = "cafe\u0301-2024";
    vm.items().upsertItem(decomposed);
    EXPECT_TRUE(stored(login.id).passwordHistory.empty());
    EXPECT_EQ(stored(login.id).passwordChangedAt, changedAt);
}

TEST_F(KeloStudioItemsTest, NewItemsGoFirstAndTheFirstEnvBundleBecomesTheRunnersBundle)
{
    KeloStudioViewModel& vm = *model;
    const VaultItem a = item(VaultItemKind::envSecret, "A env");
    const VaultItem b = item(VaultItemKind::envSecret, "B env");
    vm.items().upsertItem(a);
    vm.items().upsertItem(b);
    // The later bundle is in front and selected, while the runner keeps the first one: adding B
    // must not replace A there.
    EXPECT_EQ(vm.items().document().items.front().title, "B env");
    EXPECT_EQ(vm.tools().envRunnerItemID(), a.id);
    EXPECT_EQ(vm.items().selectedItemID(), b.id);
}

TEST_F(KeloStudioItemsTest, TrashRestoreDeleteAndEmpty)
{
    KeloStudioViewModel& vm = *model;
    const VaultItem first = item(VaultItemKind::login, "First");
    const VaultItem second = item(VaultItemKind::login, "Second");
    vm.items().upsertItem(first);
    clock->advance(1s);
    vm.items().upsertItem(second);
    vm.items().setSelectedItemID(second.id);

    vm.items().moveToTrash(second);
    EXPECT_EQ(vm.context().toastMessage(), "Moved 'Second' to Trash (auto-purges in 30 days)");
    // The trashed item was the selected one, so the selection moves to the item that is left
    // instead of pointing at something no longer listed.
    EXPECT_EQ(vm.items().selectedItemID(), first.id);
    EXPECT_EQ(vm.items().trashedCount(), 1);
    EXPECT_EQ(vm.items().activeItemCount(), 1);

    // The restore is made from the Trash page. Its one entry leaves that page, so nothing remains
    // to select.
    vm.items().setDestination(KeloSidebarDestination::trash());
    vm.items().restoreFromTrash(second);
    EXPECT_EQ(vm.items().selectedItemID(), std::nullopt);
    EXPECT_EQ(vm.context().toastMessage(), "Restored 'Second' from Trash");

    vm.items().moveToTrash(first);
    vm.items().moveToTrash(second);
    // The copy passed in was made before the item was trashed and doesn't show that it was. The
    // refusal to make it a favourite therefore has to come from the stored item's state.
    vm.items().toggleFavorite(first);
    EXPECT_FALSE(stored(first.id).isFavorite);
    vm.items().emptyTrash();
    EXPECT_EQ(vm.context().toastMessage(), "Emptied Trash (2 items removed)");
    EXPECT_TRUE(vm.items().document().items.empty());
    flushSaves();
    EXPECT_TRUE(readVaultFile().items.empty());
    EXPECT_FALSE(store->listBackups().empty());

    // Emptying a Trash that is already empty must not add a backup. The number is taken after the
    // first emptying has been flushed, so a backup made by that one isn't blamed on the second.
    const auto backups = store->listBackups().size();
    vm.items().emptyTrash();
    flushSaves();
    EXPECT_EQ(store->listBackups().size(), backups);
}

TEST_F(KeloStudioItemsTest, DuplicateMakesASelectedCopyAtTheTop)
{
    KeloStudioViewModel& vm = *model;
    VaultItem original = item(VaultItemKind::apiToken, "Token");
    original.isFavorite = true;
    vm.items().upsertItem(original);
    // An hour passes so that the copy's creation time can be told from the original's; a copy that
    // kept the old time would fail the comparison below.
    clock->advance(1h);
    vm.items().duplicateItem(stored(original.id));
    // Refers to the first item in the live document. That is fine here because nothing below
    // changes the document.
    const VaultItem& copy = vm.items().document().items.front();
    EXPECT_EQ(copy.title, "Token (Copy)");
    EXPECT_NE(copy.id, original.id);
    EXPECT_TRUE(copy.isFavorite);
    EXPECT_GT(copy.createdAt, original.createdAt);
    EXPECT_EQ(vm.items().selectedItemID(), copy.id);
    EXPECT_EQ(vm.context().toastMessage(), "Duplicated 'Token'");
}

TEST_F(KeloStudioItemsTest, ListsSortFilterAndCount)
{
    KeloStudioViewModel& vm = *model;
    VaultItem beta = item(VaultItemKind::login, "beta");
    VaultItem alphaUpper = item(VaultItemKind::login, "Alpha");
    VaultItem alphaLower = item(VaultItemKind::login, "alpha");
    VaultItem zeta = item(VaultItemKind::apiToken, "Zeta");
    zeta.environment = SecretEnvironment::production;
    VaultItem seeded = item(VaultItemKind::database, "Seeded");
    seeded.totpURI = "JBFHX9CSUMMI2IFV";
    VaultItem blank = item(VaultItemKind::secureNote, "Blank seed");
    blank.totpURI = "  \n ";
    for (VaultItem* i : {&blank, &seeded, &zeta, &alphaLower, &alphaUpper, &beta}) {
        vm.items().upsertItem(*i);
    }
    // Document order now: beta, Alpha, alpha, Zeta, Seeded, Blank seed.
    vm.items().setSortMode(KeloSortMode::titleAscending);
    // Byte order would give Alpha, Blank seed, Seeded, Zeta and then the lower-case titles. The
    // expected order ignores case, so "beta" comes before "Blank seed", and "Alpha" and "alpha"
    // stay in document order.
    EXPECT_EQ(titles(vm.items().filteredItems()),
              (std::vector<std::string>{"Alpha", "alpha", "beta", "Blank seed", "Seeded", "Zeta"}));
    vm.items().setSortMode(KeloSortMode::category);
    // The kind decides before the title does: the one API token leads although its title comes
    // last by name.
    EXPECT_EQ(titles(vm.items().filteredItems()).front(), "Zeta");
    vm.items().setEnvironmentFilter(SecretEnvironment::production);
    EXPECT_EQ(titles(vm.items().filteredItems()), std::vector<std::string>{"Zeta"});
    vm.items().setEnvironmentFilter(std::nullopt);
    // A query of nothing but spaces counts as no query, so all six items stay listed. The next one
    // shows that spaces around a word are dropped and that case doesn't matter.
    vm.items().setSearchQuery("   ");
    EXPECT_EQ(vm.items().filteredItems().size(), 6u);
    vm.items().setSearchQuery("  zeta ");
    EXPECT_EQ(titles(vm.items().filteredItems()), std::vector<std::string>{"Zeta"});
    vm.items().setSearchQuery("");

    // "Seeded" is listed although nothing here made it a favourite. "Blank seed" is left out
    // because its TOTP value is just white space.
    EXPECT_EQ(titles(vm.items().favoriteTOTPItems()), std::vector<std::string>{"Seeded"});
    EXPECT_EQ(vm.items().count(VaultItemKind::login), 3);
    EXPECT_EQ(vm.items().count(VaultItemKind::passkey), 0);

    // A favourite updated long ago still leads "Recently Updated".
    vm.items().toggleFavorite(stored(beta.id));
    clock->advance(1h);
    // Storing the token again without any change still renews its update time. That puts it
    // second, right behind the favourite and ahead of "Alpha", which precedes it in the document.
    vm.items().upsertItem(stored(zeta.id));
    vm.items().setSortMode(KeloSortMode::updatedNewest);
    EXPECT_EQ(titles(vm.items().filteredItems())[0], "beta");
    EXPECT_EQ(titles(vm.items().filteredItems())[1], "Zeta");

    // The only favourite goes to the Trash, so the favourite count falls to 0 while the trashed
    // count rises to 1.
    vm.items().moveToTrash(stored(beta.id));
    EXPECT_EQ(vm.items().favoriteCount(), 0);
    EXPECT_EQ(vm.items().trashedCount(), 1);
    // Locking has to clear what was derived from the document as well as the document itself, or
    // counts and titles would still show while locked.
    vm.session().lockVault(std::nullopt);
    EXPECT_EQ(vm.items().activeItemCount(), 0);
    EXPECT_TRUE(vm.items().favoriteTOTPItems().empty());
    EXPECT_TRUE(vm.items().categoryCounts().empty());
}

// The process runs in the C locale for the test's length, as a machine without locales does.
class CLocaleForTest {
public:
    // The current ICU locale name is copied into a string before it is replaced, so putting it
    // back doesn't depend on storage owned by ICU.
    CLocaleForTest() : m_icu(uloc_getDefault())
    {
        // ICU functions do nothing when they are handed a status that already holds a failure, so
        // it has to start as U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault("en_US_POSIX", &status);
        QLocale::setDefault(QLocale::c());
    }
    // Runs on each way out of the test, including an early return from a failed ASSERT, so later
    // tests in the process don't sort in the C locale. ICU gets the remembered name back, Qt the
    // system's locale.
    ~CLocaleForTest()
    {
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault(m_icu.c_str(), &status);
        QLocale::setDefault(QLocale::system());
    }

private:
    std::string m_icu;
};

TEST_F(KeloStudioItemsTest, TitleSortKeepsAccentedLettersWithTheirBaseLettersInTheCLocale)
{
    // Must be a named object: a temporary would be destroyed at the end of this line, and the rest
    // of the test would run in the usual locale.
    const CLocaleForTest cLocale;
    KeloStudioViewModel& vm = *model;
    for (const char* title : {"zed", "\u00C9mile", "adam", "Eve", "\u00e9clair"}) {
        vm.items().upsertItem(item(VaultItemKind::login, title));
    }
    // By code point both accented titles would come after "zed". Here they are ordered as if they
    // began with a plain "e", so "éclair" and "Émile" come before "Eve".
    const std::vector<std::string> expected{"adam", "\u00e9clair", "\u00C9mile", "Eve", "zed"};
    vm.items().setSortMode(KeloSortMode::titleAscending);
    EXPECT_EQ(titles(vm.items().filteredItems()), expected);
    // All five are logins, so the kind never decides and sorting by category falls back to the
    // same title order.
    vm.items().setSortMode(KeloSortMode::category);
    EXPECT_EQ(titles(vm.items().filteredItems()), expected);
}

TEST_F(KeloStudioItemsTest, AttachmentsUpToTenMiBAreSealedIntoTheVaultOneByteMoreIsRefused)
{
    KeloStudioViewModel& vm = *model;
    const VaultItem note = item(VaultItemKind::secureNote, "Files");
    vm.items().upsertItem(note);

    // One byte over the limit, while the file attached further down has exactly the limit.
    // Together they pin down the boundary: the limit itself is accepted.
    vm.items().addAttachment(fileOfSize("big.bin", VaultAttachment::maxFileSizeBytes + 1), note.id);
    EXPECT_TRUE(vm.context().toastIsError());
    EXPECT_TRUE(stored(note.id).attachments.empty());

    vm.items().addAttachment(fileOfSize("empty.bin", 0), note.id);
    EXPECT_TRUE(vm.context().toastIsError());
    EXPECT_EQ(vm.context().toastMessage(), "Cannot attach an empty file.");

    vm.items().addAttachment(fileOfSize("exact.bin", VaultAttachment::maxFileSizeBytes), note.id);
    EXPECT_FALSE(vm.context().toastIsError());
    // The toast counts in millions of bytes: 10 MiB is 10,485,760 bytes, which rounds to 10.5 MB.
    EXPECT_EQ(vm.context().toastMessage(), "Encrypted & attached 'exact.bin' (10.5 MB)");
    ASSERT_EQ(stored(note.id).attachments.size(), 1u);
    flushSaves();
    const VaultDocument onDisk = readVaultFile();
    ASSERT_EQ(onDisk.items.front().attachments.size(), 1u);
    EXPECT_EQ(onDisk.items.front().attachments.front().sizeBytes, VaultAttachment::maxFileSizeBytes);

    // Export through the save panel, owner-only, into a folder of the user's where a file of the temporary
    // name shape stays untouched.
    const auto target = root() / "out" / "exact.bin";
    const auto planted = root() / "out" / ".exact.bin.0123456789abcdef.tmp";
    std::filesystem::create_directories(target.parent_path());
    VornTestFiles::writeText(planted, "the user's");
    // Sets the path the save panel will answer with. Its folder was created above.
    dialogs->nextSave = target;
    vm.items().exportAttachment(stored(note.id).attachments.front());
    EXPECT_EQ(vm.context().toastMessage(), "Saved 'exact.bin' with 0600 permissions");
    EXPECT_EQ(std::filesystem::file_size(target), static_cast<std::uintmax_t>(VaultAttachment::maxFileSizeBytes));
    EXPECT_EQ(VornTestFiles::modeOf(target), 0600u);
    EXPECT_EQ(VornTestFiles::readText(planted), "the user's");

    // An id that no attachment has still brings up the toast but removes nothing. The real id
    // below then removes the one attachment.
    vm.items().removeAttachment(VornUUID::random(), note.id);
    EXPECT_EQ(vm.context().toastMessage(), "Removed attachment");
    EXPECT_EQ(stored(note.id).attachments.size(), 1u);
    vm.items().removeAttachment(stored(note.id).attachments.front().id, note.id);
    EXPECT_TRUE(stored(note.id).attachments.empty());

    // While locked nothing is attached.
    vm.session().lockVault(std::nullopt);
    // The document is empty once the vault is locked, so stored() would throw here; the check
    // looks at the item list instead.
    vm.items().addAttachment(fileOfSize("late.bin", 10), note.id);
    EXPECT_TRUE(vm.items().document().items.empty());
}

TEST_F(KeloStudioItemsTest, AttachmentPanelCancelledDoesNothing)
{
    KeloStudioViewModel& vm = *model;
    const VaultItem note = item(VaultItemKind::secureNote, "Files");
    vm.items().upsertItem(note);
    // No file has been set for the open panel yet, which stands for a user who cancels. The
    // recorded title proves that the panel was really opened, so the empty attachment list isn't
    // due to a call that did nothing.
    vm.items().presentAddAttachmentPanel(note.id);
    EXPECT_TRUE(stored(note.id).attachments.empty());
    ASSERT_FALSE(dialogs->titles.empty());
    EXPECT_EQ(dialogs->titles.back(), "Attach File to Encrypted Vault (Max 10 MB)");
    dialogs->nextOpen = fileOfSize("small.txt", 12);
    vm.items().presentAddAttachmentPanel(note.id);
    EXPECT_EQ(stored(note.id).attachments.size(), 1u);
}

} // namespace

namespace {

// The item list as it was made before the list kept anything: every item matched anew, copies stably sorted with
// the name order of the process's locale.
std::vector<VornUUID> referenceList(const KeloStudioViewModel& vm)
{
    // Trimmed like the query in the view model, so that a query of spaces selects everything here
    // too.
    const std::string query = VornUnicodeText::trimmed(vm.items().searchQuery());
    std::vector<VaultItem> picked;
    const bool trash = vm.items().destination() == KeloSidebarDestination::trash();
    for (const VaultItem& item : vm.items().document().items) {
        // An item must be on the side of the Trash being shown and, if there is a query, match it.
        // This applies to every page.
        if (item.isTrashed() != trash || (!query.empty() && !item.matches(query))) {
            continue;
        }
        // Category, favourites and environment narrow the list outside the Trash alone. With the
        // Trash open and the environment filter set to production, trashed items of every
        // environment are still expected.
        if (!trash && ((vm.items().destination().kindOfPage() == KeloSidebarDestination::Case::category &&
                        item.kind != vm.items().destination().categoryKind()) ||
                       (vm.items().destination() == KeloSidebarDestination::favorites() && !item.isFavorite) ||
                       (vm.items().environmentFilter() && item.environment != *vm.items().environmentFilter()))) {
            continue;
        }
        picked.push_back(item);
    }
    const VornNameOrder order;
    const auto titleBefore = [&order](const VaultItem& a, const VaultItem& b) { return order.before(a.title, b.title); };
    if (trash) {
        // The Trash ignores the chosen sort mode and puts the latest deletion first. Reading
        // deletedAt unchecked relies on each trashed item having one. As in the other branches,
        // the stable sort leaves ties in document order, which the tested list has to reproduce.
        std::stable_sort(picked.begin(), picked.end(),
                         [](const VaultItem& a, const VaultItem& b) { return *a.deletedAt > *b.deletedAt; });
    } else if (vm.items().sortMode() == KeloSortMode::updatedNewest) {
        std::stable_sort(picked.begin(), picked.end(), [](const VaultItem& a, const VaultItem& b) {
            // Being a favourite outranks the time: a favourite from last year comes before an
            // ordinary item changed a minute ago. Within each group the newest is first.
            return a.isFavorite != b.isFavorite ? a.isFavorite : a.updatedAt > b.updatedAt;
        });
    } else if (vm.items().sortMode() == KeloSortMode::titleAscending) {
        std::stable_sort(picked.begin(), picked.end(), titleBefore);
    } else {
        std::stable_sort(picked.begin(), picked.end(), [&](const VaultItem& a, const VaultItem& b) {
            // Kinds are ordered by the raw value of the kind, and titles decide between items of
            // the same kind.
            return a.kind == b.kind ? titleBefore(a, b) : rawValue(a.kind) < rawValue(b.kind);
        });
    }
    std::vector<VornUUID> ids;
    for (const VaultItem& item : picked) {
        ids.push_back(item.id);
    }
    return ids;
}

// Ids are compared instead of titles, so two items whose names sort as equal can't swap places
// unnoticed.
std::vector<VornUUID> listedIDs(const KeloStudioViewModel& vm)
{
    std::vector<VornUUID> ids;
    for (const VaultItem& item : vm.items().filteredItems()) {
        ids.push_back(item.id);
    }
    return ids;
}

TEST_F(KeloStudioItemsTest, AStoredAttachmentNameProposesOnePlainFileNameInTheHomeFolder)
{
    KeloStudioViewModel& vm = *model;
    const std::filesystem::path autostart = home() / ".config" / "autostart";
    std::filesystem::create_directories(autostart);
    VornTestFiles::writeText(home() / ".bashrc", "the user's");
    std::vector<HostileFileName> names = hostileFileNames();
    // These two names contain the path of this test's home folder, so they are built here and
    // added to the shared list. The expected plain name is the last path component, and for the
    // shell file its leading dot is dropped too.
    names.push_back({"into this home's autostart folder", (autostart / "evil.desktop").string(), "evil.desktop"});
    names.push_back({"this home's shell start file", (home() / ".bashrc").string(), "bashrc"});
    dialogs->takesProposedName = true;
    for (const HostileFileName& name : names) {
        SCOPED_TRACE(name.label);
        // Clears the toast of the previous name, so the message checked below must come from this
        // export.
        vm.context().setToastMessage(std::nullopt);
        // The attachment is built on the spot and belongs to no item; exporting it needs just the
        // object itself. Its two bytes, "hi", are what the written file must contain.
        vm.items().exportAttachment(VaultAttachment::create(VornUUID::random(), name.stored, "text/plain",
                                                            std::nullopt, std::nullopt, {'h', 'i'}, {}));
        ASSERT_FALSE(dialogs->saveRequests.empty());
        EXPECT_EQ(dialogs->saveRequests.back().proposedName, name.plain);
        EXPECT_EQ(dialogs->saveRequests.back().folder, home());
        // Return in the panel writes that one file in the home folder, and the toast names it as written.
        EXPECT_EQ(vm.context().toastMessage(), "Saved '" + name.plain + "' with 0600 permissions");
        EXPECT_EQ(VornTestFiles::readText(home() / name.plain), "hi");
        // Removes the written file, so the next name starts without one and can't pass by reading
        // what this one left.
        std::filesystem::remove(home() / name.plain);
    }
    EXPECT_TRUE(std::filesystem::is_empty(autostart));
    EXPECT_EQ(VornTestFiles::readText(home() / ".bashrc"), "the user's");
}

} // namespace

TEST_F(KeloStudioItemsTest, ItemListAgreesWithMatchingEveryItemAnewAndFoldsOnlyWhatChanged)
{
    KeloStudioViewModel& vm = *model;
    // Names whose case folding is awkward: dotted and dotless i, sharp s beside SS, an accent
    // composed and decomposed, pairs differing in case alone, and an empty title.
    const char* names[] = {"\u0130stanbul Ofisi", "istanbul yedek", "Stra\u00DFe Bank", "STRASSE Capital",
                           "Caf\u00E9 Wi-Fi", "Cafe\u0301 Bar", "\u00C5ngstr\u00F6m", "alpha", "Alpha", "beta",
                           "Zeta", "\u00C7AR\u015EI", "\u00E7ar\u015F\u0131", "\u0131l\u0131k", "Il\u0131k", ""};
    constexpr VaultItemKind kinds[] = {VaultItemKind::login, VaultItemKind::apiToken, VaultItemKind::database,
                                       VaultItemKind::secureNote, VaultItemKind::envSecret};
    VaultDocument document = vm.items().document();
    for (int i = 0; i < 48; ++i) {
        // Kinds repeat every 5 items and names every 16, so each name meets several kinds. From
        // the 17th item on a number is added: item 17 is "istanbul yedek 2", a database.
        VaultItem made = item(kinds[i % 5], std::string(names[i % 16]) + (i < 16 ? "" : " " + std::to_string(i % 3)));
        made.environment = static_cast<SecretEnvironment>(i % 4);
        made.isFavorite = i % 5 == 0;
        // Offsets of 0 to 12 minutes that repeat after 13 items, so items 0 and 13 get the same
        // offset. Such ties show whether the list keeps document order for them.
        made.updatedAt += std::chrono::minutes((i * 7) % 13); // ties as well
        made.notes = i % 2 == 0 ? "prod \u00E7ay" : "dev";
        // Puts items 0, 9, 18, 27, 36 and 45 in the Trash, each deleted up to three minutes after
        // its update, so the order of deletion isn't simply that of the updates.
        if (i % 9 == 0) {
            made.deletedAt = made.updatedAt + std::chrono::minutes(i % 4);
        }
        document.items.push_back(std::move(made));
    }
    vm.items().setDocument(std::move(document));
    // The document was replaced as a whole and not through single edits, so everything derived
    // from it is computed anew before the comparisons start.
    vm.items().recomputeAllCaches();

    const KeloSidebarDestination destinations[] = {KeloSidebarDestination::allItems(), KeloSidebarDestination::favorites(),
                                                   KeloSidebarDestination::trash(),
                                                   KeloSidebarDestination::category(VaultItemKind::login)};
    const std::optional<SecretEnvironment> environments[] = {std::nullopt, SecretEnvironment::production};
    const char* queries[] = {"", "a", "istanbul", "\u0130stanbul", "strasse", "caf\u00E9", "prod \u00C7", "zzz"};
    // Visits 64 combinations of page, environment and query for each sort mode and compares after
    // each query. The settings change one at a time on the same view model, so a list kept from
    // the previous combination would show up as a difference.
    for (const KeloSidebarDestination& destination : destinations) {
        vm.items().setDestination(destination);
        for (const auto& environment : environments) {
            vm.items().setEnvironmentFilter(environment);
            for (const KeloSortMode mode : KeloSortModes::allCases) {
                vm.items().setSortMode(mode);
                for (const char* query : queries) {
                    vm.items().setSearchQuery(query);
                    SCOPED_TRACE(std::string(KeloSortModes::rawValue(mode)) + " / " + query);
                    EXPECT_EQ(listedIDs(vm), referenceList(vm));
                }
            }
        }
    }

    // Typing folds only the query; an edit folds the one item it changed, and the list follows it.
    vm.items().setDestination(KeloSidebarDestination::allItems());
    vm.items().setEnvironmentFilter(std::nullopt);
    vm.items().setSortMode(KeloSortMode::titleAscending);
    // Taken after all the combinations above, so the steps below are measured as differences from
    // here.
    const std::int64_t folded = vm.items().itemIndex().foldedItemCount();
    vm.items().setSearchQuery("s");
    vm.items().setSearchQuery("st");
    EXPECT_EQ(vm.items().itemIndex().foldedItemCount(), folded);
    // Item 3 is "STRASSE Capital" and isn't trashed. The query is still "st", which the new title
    // also matches, so the edited item has to stay in the list under its new name.
    VaultItem edited = vm.items().document().items[3];
    edited.title = "Aardvark Stra\u00DFe";
    vm.items().upsertItem(edited);
    EXPECT_EQ(vm.items().itemIndex().foldedItemCount(), folded + 1);
    EXPECT_EQ(listedIDs(vm), referenceList(vm));
    EXPECT_TRUE(std::any_of(vm.items().filteredItems().begin(), vm.items().filteredItems().end(),
                            [](const VaultItem& listed) { return listed.title == "Aardvark Stra\u00DFe"; }));
    VaultItem added = item(VaultItemKind::login, "Strasse New");
    vm.items().upsertItem(added);
    vm.items().permanentlyDeleteItem(stored(edited.id));
    // One fold for the edit and one for the added item make two; deleting an item folds nothing.
    EXPECT_EQ(vm.items().itemIndex().foldedItemCount(), folded + 2);
    EXPECT_EQ(listedIDs(vm), referenceList(vm));
}

// An item is found by its id after every kind of change of the document, each time the one stored now; an id no
// item has finds none.
TEST_F(KeloStudioItemsTest, EveryStoredItemIsFoundByItsIdAfterEachChange)
{
    KeloStudioItems& items = model->items();
    // Compares titles as well as ids, so a lookup that returns an outdated version of the right
    // item fails too. It also asks for a random id, which must find nothing.
    const auto everyItemFound = [&] {
        for (const VaultItem& each : items.document().items) {
            const std::optional<VaultItem> found = items.storedItem(each.id);
            if (!found || found->id != each.id || found->title != each.title) {
                return false;
            }
        }
        return !items.storedItem(VornUUID::random()).has_value();
    };
    std::vector<VaultItem> added;
    for (const char* title : {"one", "two", "three", "four"}) {
        added.push_back(item(VaultItemKind::login, title));
        items.upsertItem(added.back());
        EXPECT_TRUE(everyItemFound()) << "added " << title;
    }
    VaultItem edited = stored(added[1].id);
    edited.title = "two, renamed";
    items.upsertItem(edited);
    EXPECT_EQ(items.storedItem(edited.id)->title, "two, renamed");
    items.moveToTrash(stored(added[2].id));
    EXPECT_TRUE(everyItemFound()) << "trashed";
    items.permanentlyDeleteItem(stored(added[0].id));
    EXPECT_FALSE(items.storedItem(added[0].id).has_value());
    EXPECT_TRUE(everyItemFound()) << "deleted";
    items.duplicateItem(stored(added[3].id));
    EXPECT_TRUE(everyItemFound()) << "duplicated";
    // A document of other items with as many of them as before.
    VaultDocument replaced = items.document();
    for (VaultItem& each : replaced.items) {
        each.id = VornUUID::random();
        each.title += " (replaced)";
    }
    // Found just before the document is replaced, and gone right after.
    ASSERT_TRUE(items.storedItem(added[3].id).has_value());
    items.setDocument(std::move(replaced));
    EXPECT_FALSE(items.storedItem(added[3].id).has_value());
    EXPECT_TRUE(everyItemFound()) << "replaced";
    // Asked again after all the new items have been looked up, so those lookups must not bring the
    // old id back.
    EXPECT_FALSE(items.storedItem(added[3].id).has_value());
}

TEST_F(KeloStudioItemsTest, SavingAnEditSharesTheDocumentWithTheSaveInsteadOfCopyingIt)
{
    KeloStudioViewModel& vm = *model;
    int reports = 0;
    // Counts the finished audits. Waiting for this number to rise tells the test that the audit,
    // which reads the document as the save does, is over.
    QObject::connect(&vm.tools(), &KeloStudioTools::didezoriroReportChanged, [&reports] { ++reports; });
    VaultItem first = item(VaultItemKind::login, "First");
    first.password = "hunter22";
    vm.items().upsertItem(first);
    flushSaves();
    ASSERT_TRUE(waitUntil([&] { return reports > 0; }));

    // With the last save and audit done, the next edit is made and stamped where the items lie.
    const VaultItem* storage = vm.items().document().items.data();
    const int before = reports;
    VaultItem edited = stored(first.id);
    edited.notes = "edited";
    vm.items().upsertItem(edited);
    // The same address as before means the edit didn't copy the items. That can be expected here
    // because both the save and the audit had finished before the edit.
    EXPECT_EQ(vm.items().document().items.data(), storage);
    flushSaves();
    ASSERT_TRUE(waitUntil([&] { return reports > before; }));
    ASSERT_TRUE(vm.tools().didezoriroReport().has_value());
    EXPECT_EQ(vm.tools().didezoriroReport()->totalItems, 1);

    // An edit while the save still reads the document changes a copy; the save keeps what it was given.
    VaultItem second = stored(first.id);
    second.notes = "second";
    vm.items().upsertItem(second);
    // No flush comes between the second and the third edit, so the save of the second may still be
    // reading when the third is made.
    VaultItem third = stored(first.id);
    third.notes = "third";
    vm.items().upsertItem(third);
    flushSaves();
    EXPECT_EQ(stored(first.id).notes, "third");
    // Locking drops the document from memory and unlocking loads it from the vault file, so the
    // last check shows what was written: the third edit, not the second.
    vm.session().lockVault(std::nullopt);
    unlock();
    EXPECT_EQ(stored(first.id).notes, "third");
}
