#include "KeloStudioViewModelFixture.h"
#include "SystemSources.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "kelo/app/viewmodels/KeloSidebarDestination.h"
#include "kelo/app/viewmodels/KeloSortMode.h"

namespace {

class KeloStudioStateTest : public KeloStudioViewModelFixture {};

// Counts the search field's signal and the list recomputations (each publishes filteredItems once).
struct SignalCounter {
    int searchQuery = 0;
    int filteredItems = 0;
    explicit SignalCounter(KeloStudioViewModel& vm)
    {
        QObject::connect(&vm.items(), &KeloStudioItems::searchQueryChanged, [this] { ++searchQuery; });
        QObject::connect(&vm.items(), &KeloStudioItems::filteredItemsChanged, [this] { ++filteredItems; });
    }
};

TEST_F(KeloStudioStateTest, StartsLockedWithThePlaceholderAndEmptyLists)
{
    KeloStudioViewModel& vm = makeModel();
    EXPECT_FALSE(vm.session().isUnlocked());
    EXPECT_FALSE(vm.session().isUnlocking());
    EXPECT_EQ(vm.items().destination(), KeloSidebarDestination::allItems());
    EXPECT_EQ(vm.items().sortMode(), KeloSortMode::updatedNewest);
    EXPECT_EQ(vm.items().searchQuery(), "");
    EXPECT_EQ(vm.tools().envRunnerCommand(), "env");
    EXPECT_EQ(vm.tools().envRunnerWorkingDir(), home().string());
    EXPECT_EQ(vm.editorSheet().draftNewItemKind(), VaultItemKind::login);
    EXPECT_EQ(vm.items().document().vaultName, "Personal & Dev Vault");
    EXPECT_EQ(vm.items().document().folders,
              (std::vector<std::string>{"Personal", "Work", "Infrastructure", "Finance"}));
    EXPECT_TRUE(vm.items().document().items.empty());
    EXPECT_EQ(vm.items().activeItemCount(), 0);
    EXPECT_EQ(vm.items().trashedCount(), 0);
    EXPECT_TRUE(vm.items().filteredItems().empty());
    EXPECT_TRUE(vm.items().categoryCounts().empty());
    EXPECT_EQ(vm.session().currentSessionKey(), nullptr);
    EXPECT_FALSE(vm.session().hasAutoLockTimer());
    EXPECT_EQ(vm.vaultFiles().activeVaultURL(), store->defaultVaultURL());
    EXPECT_FALSE(vm.vaultFiles().vaultExists());
    ASSERT_EQ(vm.vaultFiles().recentVaultURLs().size(), 1u);
    EXPECT_EQ(vm.vaultFiles().recentVaultURLs()[0], store->defaultVaultURL());
}

TEST_F(KeloStudioStateTest, ListInputsRecomputeOnlyWhenTheValueChangesButAlwaysSignal)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    SignalCounter counter(vm);

    vm.items().setDestination(KeloSidebarDestination::category(VaultItemKind::login));
    EXPECT_EQ(counter.filteredItems, 1);
    vm.items().setDestination(KeloSidebarDestination::category(VaultItemKind::login));
    EXPECT_EQ(counter.filteredItems, 1);
    vm.items().setDestination(KeloSidebarDestination::category(VaultItemKind::sshKey));
    EXPECT_EQ(counter.filteredItems, 2);

    vm.items().setSearchQuery("abc");
    EXPECT_EQ(counter.filteredItems, 3);
    const int signalsBefore = counter.searchQuery;
    vm.items().setSearchQuery("abc");
    EXPECT_EQ(counter.filteredItems, 3);
    EXPECT_EQ(counter.searchQuery, signalsBefore + 1);
    vm.items().setSearchQuery("abc ");
    EXPECT_EQ(counter.filteredItems, 4);

    vm.items().setEnvironmentFilter(std::nullopt);
    EXPECT_EQ(counter.filteredItems, 4);
    vm.items().setEnvironmentFilter(SecretEnvironment::production);
    EXPECT_EQ(counter.filteredItems, 5);

    vm.items().setSortMode(KeloSortMode::updatedNewest);
    EXPECT_EQ(counter.filteredItems, 5);
    vm.items().setSortMode(KeloSortMode::category);
    EXPECT_EQ(counter.filteredItems, 6);
}

TEST_F(KeloStudioStateTest, SelectedItemResolvesTrashedItemsAndKeepsUnknownIDs)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    VaultItem item = VaultItem::makeNew(VaultItemKind::login, "Mail", SecretEnvironment::personal, *clock, systemRandom());
    vm.items().upsertItem(item);
    vm.items().moveToTrash(item);
    vm.items().setSelectedItemID(item.id);
    ASSERT_TRUE(vm.items().selectedItem().has_value());
    EXPECT_EQ(vm.items().selectedItem()->title, "Mail");

    const VornUUID unknown = VornUUID::random();
    vm.items().setSelectedItemID(unknown);
    EXPECT_FALSE(vm.items().selectedItem().has_value());
    EXPECT_EQ(vm.items().selectedItemID(), unknown);
}

TEST_F(KeloStudioStateTest, RequestFocusSearchLeavesToolPagesOnlyWhileUnlocked)
{
    KeloStudioViewModel& vm = makeModel();
    vm.items().requestFocusSearch();
    EXPECT_EQ(vm.items().searchFocusNonce(), 0);

    createVault();
    vm.items().setDestination(KeloSidebarDestination::settings());
    vm.items().requestFocusSearch();
    EXPECT_EQ(vm.items().destination(), KeloSidebarDestination::allItems());
    EXPECT_EQ(vm.items().searchFocusNonce(), 1);

    vm.items().setDestination(KeloSidebarDestination::trash());
    vm.items().requestFocusSearch();
    EXPECT_EQ(vm.items().destination(), KeloSidebarDestination::trash());
    EXPECT_EQ(vm.items().searchFocusNonce(), 2);

    vm.items().setSearchFocusNonce(std::numeric_limits<std::int64_t>::max());
    vm.items().requestFocusSearch();
    EXPECT_EQ(vm.items().searchFocusNonce(), std::numeric_limits<std::int64_t>::min());
}

TEST(KeloSortModeTest, RawValuesTitlesAndParsing)
{
    EXPECT_EQ(KeloSortModes::fromRaw("category"), KeloSortMode::category);
    EXPECT_EQ(KeloSortModes::fromRaw("Category"), std::nullopt);
    EXPECT_EQ(KeloSortModes::fromRaw("titleascending"), std::nullopt);
    EXPECT_EQ(KeloSortModes::title(KeloSortMode::titleAscending, VornLanguage::en), "Title (A\u2013Z)");
    EXPECT_EQ(KeloSortModes::title(KeloSortMode::updatedNewest, VornLanguage::tr), "Son Güncellenen");
    for (KeloSortMode mode : KeloSortModes::allCases) {
        EXPECT_EQ(KeloSortModes::fromRaw(KeloSortModes::rawValue(mode)), mode);
    }
}

TEST(KeloSidebarDestinationTest, CategoryPagesCompareAndHashByKind)
{
    const auto login = KeloSidebarDestination::category(VaultItemKind::login);
    EXPECT_EQ(login, KeloSidebarDestination::category(VaultItemKind::login));
    EXPECT_NE(login, KeloSidebarDestination::category(VaultItemKind::sshKey));
    EXPECT_NE(login, KeloSidebarDestination::allItems());
    EXPECT_EQ(std::hash<KeloSidebarDestination>{}(login),
              std::hash<KeloSidebarDestination>{}(KeloSidebarDestination::category(VaultItemKind::login)));
    EXPECT_TRUE(KeloSidebarDestination::generator().isToolPage());
    EXPECT_FALSE(KeloSidebarDestination::trash().isToolPage());
}

} // namespace
