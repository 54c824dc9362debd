#include "KeloStudioViewModelFixture.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include <QLocale>
#include <gtest/gtest.h>
#include <unicode/uloc.h>


#include "SystemSources.h"
#include "kelo/core/models/VaultAttachment.h"
#include "vornkit/localization/VornNameOrder.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace {

using namespace std::chrono_literals;

class KeloStudioItemsTest : public KeloStudioViewModelFixture {
protected:
    void SetUp() override
    {
        KeloStudioViewModelFixture::SetUp();
        makeModel();
        createVault();
    }

    VaultItem item(VaultItemKind kind, const std::string& title)
    {
        return VaultItem::makeNew(kind, title, SecretEnvironment::personal, *clock, systemRandom());
    }

    const VaultItem& stored(const VornUUID& id)
    {
        for (const VaultItem& candidate : model->document().items) {
            if (candidate.id == id) {
                return candidate;
            }
        }
        throw std::runtime_error("no such item");
    }

    template <typename List>
    std::vector<std::string> titles(const List& items)
    {
        std::vector<std::string> out;
        for (const auto& i : items) {
            out.push_back(i.title);
        }
        return out;
    }

    std::filesystem::path fileOfSize(const std::string& name, std::size_t size)
    {
        const auto path = root() / name;
        VornTestFiles::writeBytes(path, std::vector<std::uint8_t>(size, 0x5A));
        return path;
    }
};

TEST_F(KeloStudioItemsTest, PasswordChangesKeepAHistoryOfTwentyNewestFirst)
{
    KeloStudioViewModel& vm = *model;
    VaultItem login = item(VaultItemKind::login, "Mail");
    login.password = "p0";
    vm.upsertItem(login);
    const auto created = stored(login.id).passwordChangedAt;

    VaultItem same = stored(login.id);
    vm.upsertItem(same);
    EXPECT_TRUE(stored(login.id).passwordHistory.empty());

    for (int i = 1; i <= 21; ++i) {
        clock->advance(1min);
        VaultItem edited = stored(login.id);
        edited.password = "p" + std::to_string(i);
        vm.upsertItem(edited);
    }
    const VaultItem& result = stored(login.id);
    ASSERT_EQ(result.passwordHistory.size(), 20u);
    EXPECT_EQ(result.passwordHistory.front().value, "p20");
    EXPECT_EQ(result.passwordHistory.back().value, "p1");
    EXPECT_GT(result.passwordChangedAt, created);

    // An empty stored password adds no entry, and a caller's own history is never taken.
    VaultItem empty = item(VaultItemKind::login, "Empty");
    vm.upsertItem(empty);
    VaultItem filled = stored(empty.id);
    filled.password = "now set";
    filled.passwordHistory.push_back(PasswordHistoryEntry{VornUUID::random(), "forged", filled.createdAt});
    vm.upsertItem(filled);
    EXPECT_TRUE(stored(empty.id).passwordHistory.empty());
}

TEST_F(KeloStudioItemsTest, APasswordDifferingOnlyInNormalisationIsNoChange)
{
    KeloStudioViewModel& vm = *model;
    VaultItem login = item(VaultItemKind::login, "Café");
    login.password = "caf\u00e9-2024";
    vm.upsertItem(login);
    const auto changedAt = stored(login.id).passwordChangedAt;
    clock->advance(1min);
    VaultItem decomposed = stored(login.id);
    decomposed.password = "cafe\u0301-2024";
    vm.upsertItem(decomposed);
    EXPECT_TRUE(stored(login.id).passwordHistory.empty());
    EXPECT_EQ(stored(login.id).passwordChangedAt, changedAt);
}

TEST_F(KeloStudioItemsTest, NewItemsGoFirstAndTheFirstEnvBundleBecomesTheRunnersBundle)
{
    KeloStudioViewModel& vm = *model;
    const VaultItem a = item(VaultItemKind::envSecret, "A env");
    const VaultItem b = item(VaultItemKind::envSecret, "B env");
    vm.upsertItem(a);
    vm.upsertItem(b);
    EXPECT_EQ(vm.document().items.front().title, "B env");
    EXPECT_EQ(vm.envRunnerItemID(), a.id);
    EXPECT_EQ(vm.selectedItemID(), b.id);
}

TEST_F(KeloStudioItemsTest, TrashRestoreDeleteAndEmpty)
{
    KeloStudioViewModel& vm = *model;
    const VaultItem first = item(VaultItemKind::login, "First");
    const VaultItem second = item(VaultItemKind::login, "Second");
    vm.upsertItem(first);
    clock->advance(1s);
    vm.upsertItem(second);
    vm.setSelectedItemID(second.id);

    vm.moveToTrash(second);
    EXPECT_EQ(vm.toastMessage(), "Moved 'Second' to Trash (auto-purges in 30 days)");
    EXPECT_EQ(vm.selectedItemID(), first.id);
    EXPECT_EQ(vm.trashedCount(), 1);
    EXPECT_EQ(vm.activeItemCount(), 1);

    vm.setDestination(KeloSidebarDestination::trash());
    vm.restoreFromTrash(second);
    EXPECT_EQ(vm.selectedItemID(), std::nullopt);
    EXPECT_EQ(vm.toastMessage(), "Restored 'Second' from Trash");

    vm.moveToTrash(first);
    vm.moveToTrash(second);
    vm.toggleFavorite(first);
    EXPECT_FALSE(stored(first.id).isFavorite);
    vm.emptyTrash();
    EXPECT_EQ(vm.toastMessage(), "Emptied Trash (2 items removed)");
    EXPECT_TRUE(vm.document().items.empty());
    flushSaves();
    EXPECT_TRUE(readVaultFile().items.empty());
    EXPECT_FALSE(store->listBackups().empty());

    const auto backups = store->listBackups().size();
    vm.emptyTrash();
    flushSaves();
    EXPECT_EQ(store->listBackups().size(), backups);
}

TEST_F(KeloStudioItemsTest, DuplicateMakesASelectedCopyAtTheTop)
{
    KeloStudioViewModel& vm = *model;
    VaultItem original = item(VaultItemKind::apiToken, "Token");
    original.isFavorite = true;
    vm.upsertItem(original);
    clock->advance(1h);
    vm.duplicateItem(stored(original.id));
    const VaultItem& copy = vm.document().items.front();
    EXPECT_EQ(copy.title, "Token (Copy)");
    EXPECT_NE(copy.id, original.id);
    EXPECT_TRUE(copy.isFavorite);
    EXPECT_GT(copy.createdAt, original.createdAt);
    EXPECT_EQ(vm.selectedItemID(), copy.id);
    EXPECT_EQ(vm.toastMessage(), "Duplicated 'Token'");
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
    seeded.totpURI = "JBSWY3DPEHPK3PXP";
    VaultItem blank = item(VaultItemKind::secureNote, "Blank seed");
    blank.totpURI = "  \n ";
    for (VaultItem* i : {&blank, &seeded, &zeta, &alphaLower, &alphaUpper, &beta}) {
        vm.upsertItem(*i);
    }
    // Document order now: beta, Alpha, alpha, Zeta, Seeded, Blank seed.
    vm.setSortMode(KeloSortMode::titleAscending);
    EXPECT_EQ(titles(vm.filteredItems()),
              (std::vector<std::string>{"Alpha", "alpha", "beta", "Blank seed", "Seeded", "Zeta"}));
    vm.setSortMode(KeloSortMode::category);
    EXPECT_EQ(titles(vm.filteredItems()).front(), "Zeta");
    vm.setEnvironmentFilter(SecretEnvironment::production);
    EXPECT_EQ(titles(vm.filteredItems()), std::vector<std::string>{"Zeta"});
    vm.setEnvironmentFilter(std::nullopt);
    vm.setSearchQuery("   ");
    EXPECT_EQ(vm.filteredItems().size(), 6u);
    vm.setSearchQuery("  zeta ");
    EXPECT_EQ(titles(vm.filteredItems()), std::vector<std::string>{"Zeta"});
    vm.setSearchQuery("");

    EXPECT_EQ(titles(vm.favoriteTOTPItems()), std::vector<std::string>{"Seeded"});
    EXPECT_EQ(vm.count(VaultItemKind::login), 3);
    EXPECT_EQ(vm.count(VaultItemKind::passkey), 0);

    // A favourite updated long ago still leads "Recently Updated".
    vm.toggleFavorite(stored(beta.id));
    clock->advance(1h);
    vm.upsertItem(stored(zeta.id));
    vm.setSortMode(KeloSortMode::updatedNewest);
    EXPECT_EQ(titles(vm.filteredItems())[0], "beta");
    EXPECT_EQ(titles(vm.filteredItems())[1], "Zeta");

    vm.moveToTrash(stored(beta.id));
    EXPECT_EQ(vm.favoriteCount(), 0);
    EXPECT_EQ(vm.trashedCount(), 1);
    vm.lockVault(std::nullopt);
    EXPECT_EQ(vm.activeItemCount(), 0);
    EXPECT_TRUE(vm.favoriteTOTPItems().empty());
    EXPECT_TRUE(vm.categoryCounts().empty());
}

// The process runs in the C locale for the test's length, as a machine without locales does.
class CLocaleForTest {
public:
    CLocaleForTest() : m_icu(uloc_getDefault())
    {
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault("en_US_POSIX", &status);
        QLocale::setDefault(QLocale::c());
    }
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
    const CLocaleForTest cLocale;
    KeloStudioViewModel& vm = *model;
    for (const char* title : {"zed", "\u00C9mile", "adam", "Eve", "\u00e9clair"}) {
        vm.upsertItem(item(VaultItemKind::login, title));
    }
    const std::vector<std::string> expected{"adam", "\u00e9clair", "\u00C9mile", "Eve", "zed"};
    vm.setSortMode(KeloSortMode::titleAscending);
    EXPECT_EQ(titles(vm.filteredItems()), expected);
    vm.setSortMode(KeloSortMode::category);
    EXPECT_EQ(titles(vm.filteredItems()), expected);
}

TEST_F(KeloStudioItemsTest, AttachmentsUpToTenMiBAreSealedIntoTheVaultOneByteMoreIsRefused)
{
    KeloStudioViewModel& vm = *model;
    const VaultItem note = item(VaultItemKind::secureNote, "Files");
    vm.upsertItem(note);

    vm.addAttachment(fileOfSize("big.bin", VaultAttachment::maxFileSizeBytes + 1), note.id);
    EXPECT_TRUE(vm.toastIsError());
    EXPECT_TRUE(stored(note.id).attachments.empty());

    vm.addAttachment(fileOfSize("empty.bin", 0), note.id);
    EXPECT_TRUE(vm.toastIsError());
    EXPECT_EQ(vm.toastMessage(), "Cannot attach an empty file.");

    vm.addAttachment(fileOfSize("exact.bin", VaultAttachment::maxFileSizeBytes), note.id);
    EXPECT_FALSE(vm.toastIsError());
    EXPECT_EQ(vm.toastMessage(), "Encrypted & attached 'exact.bin' (10.5 MB)");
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
    dialogs->nextSave = target;
    vm.exportAttachment(stored(note.id).attachments.front());
    EXPECT_EQ(vm.toastMessage(), "Saved 'exact.bin' with 0600 permissions");
    EXPECT_EQ(std::filesystem::file_size(target), static_cast<std::uintmax_t>(VaultAttachment::maxFileSizeBytes));
    EXPECT_EQ(VornTestFiles::modeOf(target), 0600u);
    EXPECT_EQ(VornTestFiles::readText(planted), "the user's");

    vm.removeAttachment(VornUUID::random(), note.id);
    EXPECT_EQ(vm.toastMessage(), "Removed attachment");
    EXPECT_EQ(stored(note.id).attachments.size(), 1u);
    vm.removeAttachment(stored(note.id).attachments.front().id, note.id);
    EXPECT_TRUE(stored(note.id).attachments.empty());

    // While locked nothing is attached.
    vm.lockVault(std::nullopt);
    vm.addAttachment(fileOfSize("late.bin", 10), note.id);
    EXPECT_TRUE(vm.document().items.empty());
}

TEST_F(KeloStudioItemsTest, AttachmentPanelCancelledDoesNothing)
{
    KeloStudioViewModel& vm = *model;
    const VaultItem note = item(VaultItemKind::secureNote, "Files");
    vm.upsertItem(note);
    vm.presentAddAttachmentPanel(note.id);
    EXPECT_TRUE(stored(note.id).attachments.empty());
    ASSERT_FALSE(dialogs->titles.empty());
    EXPECT_EQ(dialogs->titles.back(), "Attach File to Encrypted Vault (Max 10 MB)");
    dialogs->nextOpen = fileOfSize("small.txt", 12);
    vm.presentAddAttachmentPanel(note.id);
    EXPECT_EQ(stored(note.id).attachments.size(), 1u);
}

TEST_F(KeloStudioItemsTest, CopiesAreConcealedAndClearAfterTheChosenTime)
{
    KeloStudioViewModel& vm = *model;
    KeloSettings edited = vm.settings();
    edited.clipboardClearSeconds = 7;
    vm.setSettings(edited);

    vm.copySecret("hunter2", "Password");
    EXPECT_EQ(clipboard->text(), "hunter2");
    EXPECT_NE(std::find(clipboard->types().begin(), clipboard->types().end(), "org.nspasteboard.ConcealedType"),
              clipboard->types().end());
    EXPECT_EQ(vm.toastMessage(), "Copied Password (concealed · auto-clears in 7s)");
    EXPECT_EQ(vm.clipboardBannerState().remainingSeconds(), 7);
    for (int i = 0; i < 6; ++i) {
        timers->fire(SecureClipboardService::tickInterval);
    }
    EXPECT_EQ(clipboard->text(), "hunter2");
    timers->fire(SecureClipboardService::tickInterval);
    EXPECT_EQ(clipboard->text(), "");
    EXPECT_FALSE(vm.clipboardBannerState().remainingSeconds().has_value());

    // A plain copy stays; an empty value touches nothing but counts as activity.
    vm.copyPlain("user@example.com", "Username");
    EXPECT_EQ(vm.toastMessage(), "Copied Username");
    clock->advance(1h);
    vm.copySecret("", "Nothing");
    EXPECT_EQ(clipboard->text(), "user@example.com");
    EXPECT_EQ(vm.lastActivityDate(), clock->now());

    // A lock clears a secret that is still ours.
    vm.copySecret("topsecret", "Password");
    vm.lockVault(std::nullopt);
    EXPECT_EQ(clipboard->text(), "");
}

TEST_F(KeloStudioItemsTest, AnEnvBundleWithoutExactDotEnvTextIsNotCopiedAndTheToastNamesTheKey)
{
    KeloStudioViewModel& vm = *model;
    VaultItem bundle = item(VaultItemKind::envSecret, "Bundle");
    bundle.envEntries = {EnvEntry{VornUUID::random(), "GOOD", "1", false, ""},
                         EnvEntry{VornUUID::random(), "#HASH", "2", false, ""}};
    vm.copyItemSecret(bundle, bundle.title);
    EXPECT_EQ(clipboard->text(), "GOOD=1\nexport #HASH=2\n");
    EXPECT_FALSE(vm.toastIsError());

    bundle.envEntries.push_back(EnvEntry{VornUUID::random(), "A=B", "3", false, ""});
    vm.copyItemSecret(bundle, bundle.title);
    EXPECT_EQ(clipboard->text(), "GOOD=1\nexport #HASH=2\n");
    EXPECT_TRUE(vm.toastIsError());
    ASSERT_TRUE(vm.toastMessage());
    EXPECT_NE(vm.toastMessage()->find("\u201CA=B\u201D"), std::string::npos) << *vm.toastMessage();
}

TEST_F(KeloStudioItemsTest, TOTPCopiesTheCurrentCodeOrSaysTheSetupIsInvalid)
{
    KeloStudioViewModel& vm = *model;
    VaultItem bad = item(VaultItemKind::login, "Bad");
    bad.totpURI = "";
    vm.copyTOTP(bad);
    EXPECT_EQ(vm.toastMessage(), "Invalid TOTP configuration");
    EXPECT_TRUE(vm.toastIsError());
    EXPECT_EQ(clipboard->text(), "");

    VaultItem good = item(VaultItemKind::login, "Good");
    good.totpURI = "JBSWY3DPEHPK3PXP";
    vm.copyTOTP(good);
    EXPECT_EQ(clipboard->text().size(), 6u);
    EXPECT_EQ(vm.clipboardBannerState().label(), "Good 2FA");
}

TEST_F(KeloStudioItemsTest, ToastsHideAfterTheirTimeAndOnlyTheNewestHides)
{
    KeloStudioViewModel& vm = *model;
    vm.showToast("first", true);
    vm.showToast("second", false);
    EXPECT_EQ(timers->liveCount(KeloStudioViewModel::toastLifetime), 1);
    timers->fire(KeloStudioViewModel::toastLifetime);
    EXPECT_FALSE(vm.toastMessage().has_value());
    EXPECT_FALSE(vm.toastIsError());
    vm.showToast("error", true);
    timers->fire(KeloStudioViewModel::toastLifetime);
    EXPECT_FALSE(vm.toastMessage().has_value());
    EXPECT_TRUE(vm.toastIsError());
    EXPECT_EQ(timers->liveCount(KeloStudioViewModel::toastLifetime), 0);
}

} // namespace

namespace {

// The item list as it was made before the list kept anything: every item matched anew, copies stably sorted with
// the name order of the process's locale.
std::vector<VornUUID> referenceList(const KeloStudioViewModel& vm)
{
    const std::string query = VornUnicodeText::trimmed(vm.searchQuery());
    std::vector<VaultItem> picked;
    const bool trash = vm.destination() == KeloSidebarDestination::trash();
    for (const VaultItem& item : vm.document().items) {
        if (item.isTrashed() != trash || (!query.empty() && !item.matches(query))) {
            continue;
        }
        if (!trash && ((vm.destination().kindOfPage() == KeloSidebarDestination::Case::category &&
                        item.kind != vm.destination().categoryKind()) ||
                       (vm.destination() == KeloSidebarDestination::favorites() && !item.isFavorite) ||
                       (vm.environmentFilter() && item.environment != *vm.environmentFilter()))) {
            continue;
        }
        picked.push_back(item);
    }
    const VornNameOrder order;
    const auto titleBefore = [&order](const VaultItem& a, const VaultItem& b) { return order.before(a.title, b.title); };
    if (trash) {
        std::stable_sort(picked.begin(), picked.end(),
                         [](const VaultItem& a, const VaultItem& b) { return *a.deletedAt > *b.deletedAt; });
    } else if (vm.sortMode() == KeloSortMode::updatedNewest) {
        std::stable_sort(picked.begin(), picked.end(), [](const VaultItem& a, const VaultItem& b) {
            return a.isFavorite != b.isFavorite ? a.isFavorite : a.updatedAt > b.updatedAt;
        });
    } else if (vm.sortMode() == KeloSortMode::titleAscending) {
        std::stable_sort(picked.begin(), picked.end(), titleBefore);
    } else {
        std::stable_sort(picked.begin(), picked.end(), [&](const VaultItem& a, const VaultItem& b) {
            return a.kind == b.kind ? titleBefore(a, b) : rawValue(a.kind) < rawValue(b.kind);
        });
    }
    std::vector<VornUUID> ids;
    for (const VaultItem& item : picked) {
        ids.push_back(item.id);
    }
    return ids;
}

std::vector<VornUUID> listedIDs(const KeloStudioViewModel& vm)
{
    std::vector<VornUUID> ids;
    for (const VaultItem& item : vm.filteredItems()) {
        ids.push_back(item.id);
    }
    return ids;
}

} // namespace

TEST_F(KeloStudioItemsTest, ItemListAgreesWithMatchingEveryItemAnewAndFoldsOnlyWhatChanged)
{
    KeloStudioViewModel& vm = *model;
    const char* names[] = {"\u0130stanbul Ofisi", "istanbul yedek", "Stra\u00DFe Bank", "STRASSE Capital",
                           "Caf\u00E9 Wi-Fi", "Cafe\u0301 Bar", "\u00C5ngstr\u00F6m", "alpha", "Alpha", "beta",
                           "Zeta", "\u00C7AR\u015EI", "\u00E7ar\u015F\u0131", "\u0131l\u0131k", "Il\u0131k", ""};
    constexpr VaultItemKind kinds[] = {VaultItemKind::login, VaultItemKind::apiToken, VaultItemKind::database,
                                       VaultItemKind::secureNote, VaultItemKind::envSecret};
    VaultDocument document = vm.document();
    for (int i = 0; i < 48; ++i) {
        VaultItem made = item(kinds[i % 5], std::string(names[i % 16]) + (i < 16 ? "" : " " + std::to_string(i % 3)));
        made.environment = static_cast<SecretEnvironment>(i % 4);
        made.isFavorite = i % 5 == 0;
        made.updatedAt += std::chrono::minutes((i * 7) % 13); // ties as well
        made.notes = i % 2 == 0 ? "prod \u00E7ay" : "dev";
        if (i % 9 == 0) {
            made.deletedAt = made.updatedAt + std::chrono::minutes(i % 4);
        }
        document.items.push_back(std::move(made));
    }
    vm.setDocument(std::move(document));
    vm.recomputeAllCaches();

    const KeloSidebarDestination destinations[] = {KeloSidebarDestination::allItems(), KeloSidebarDestination::favorites(),
                                                   KeloSidebarDestination::trash(),
                                                   KeloSidebarDestination::category(VaultItemKind::login)};
    const std::optional<SecretEnvironment> environments[] = {std::nullopt, SecretEnvironment::production};
    const char* queries[] = {"", "a", "istanbul", "\u0130stanbul", "strasse", "caf\u00E9", "prod \u00C7", "zzz"};
    for (const KeloSidebarDestination& destination : destinations) {
        vm.setDestination(destination);
        for (const auto& environment : environments) {
            vm.setEnvironmentFilter(environment);
            for (const KeloSortMode mode : KeloSortModes::allCases) {
                vm.setSortMode(mode);
                for (const char* query : queries) {
                    vm.setSearchQuery(query);
                    SCOPED_TRACE(std::string(KeloSortModes::rawValue(mode)) + " / " + query);
                    EXPECT_EQ(listedIDs(vm), referenceList(vm));
                }
            }
        }
    }

    // Typing folds only the query; an edit folds the one item it changed, and the list follows it.
    vm.setDestination(KeloSidebarDestination::allItems());
    vm.setEnvironmentFilter(std::nullopt);
    vm.setSortMode(KeloSortMode::titleAscending);
    const std::int64_t folded = vm.itemIndex().foldedItemCount();
    vm.setSearchQuery("s");
    vm.setSearchQuery("st");
    EXPECT_EQ(vm.itemIndex().foldedItemCount(), folded);
    VaultItem edited = vm.document().items[3];
    edited.title = "Aardvark Stra\u00DFe";
    vm.upsertItem(edited);
    EXPECT_EQ(vm.itemIndex().foldedItemCount(), folded + 1);
    EXPECT_EQ(listedIDs(vm), referenceList(vm));
    EXPECT_TRUE(std::any_of(vm.filteredItems().begin(), vm.filteredItems().end(),
                            [](const VaultItem& listed) { return listed.title == "Aardvark Stra\u00DFe"; }));
    VaultItem added = item(VaultItemKind::login, "Strasse New");
    vm.upsertItem(added);
    vm.permanentlyDeleteItem(stored(edited.id));
    EXPECT_EQ(vm.itemIndex().foldedItemCount(), folded + 2);
    EXPECT_EQ(listedIDs(vm), referenceList(vm));
}

TEST_F(KeloStudioItemsTest, SavingAnEditSharesTheDocumentWithTheSaveInsteadOfCopyingIt)
{
    KeloStudioViewModel& vm = *model;
    int reports = 0;
    QObject::connect(&vm, &KeloStudioViewModel::didezoriroReportChanged, [&reports] { ++reports; });
    VaultItem first = item(VaultItemKind::login, "First");
    first.password = "hunter22";
    vm.upsertItem(first);
    flushSaves();
    ASSERT_TRUE(waitUntil([&] { return reports > 0; }));

    // With the last save and audit done, the next edit is made and stamped where the items lie.
    const VaultItem* storage = vm.document().items.data();
    const int before = reports;
    VaultItem edited = stored(first.id);
    edited.notes = "edited";
    vm.upsertItem(edited);
    EXPECT_EQ(vm.document().items.data(), storage);
    flushSaves();
    ASSERT_TRUE(waitUntil([&] { return reports > before; }));
    ASSERT_TRUE(vm.didezoriroReport().has_value());
    EXPECT_EQ(vm.didezoriroReport()->totalItems, 1);

    // An edit while the save still reads the document changes a copy; the save keeps what it was given.
    VaultItem second = stored(first.id);
    second.notes = "second";
    vm.upsertItem(second);
    VaultItem third = stored(first.id);
    third.notes = "third";
    vm.upsertItem(third);
    flushSaves();
    EXPECT_EQ(stored(first.id).notes, "third");
    vm.lockVault(std::nullopt);
    unlock();
    EXPECT_EQ(stored(first.id).notes, "third");
}
