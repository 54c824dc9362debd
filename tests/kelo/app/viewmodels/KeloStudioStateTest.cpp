#include "KeloStudioViewModelFixture.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "SystemSources.h"
#include "kelo/app/viewmodels/KeloSidebarDestination.h"
#include "kelo/app/viewmodels/KeloSortMode.h"

namespace {

class KeloStudioStateTest : public KeloStudioViewModelFixture {};

// Counts the object-wide signal and the list recomputations (each publishes filteredItems once).
struct SignalCounter {
    int willChange = 0;
    int filteredItems = 0;
    explicit SignalCounter(KeloStudioViewModel& vm)
    {
        QObject::connect(&vm, &KeloStudioViewModel::willChange, [this] { ++willChange; });
        QObject::connect(&vm, &KeloStudioViewModel::filteredItemsChanged, [this] { ++filteredItems; });
    }
};

TEST_F(KeloStudioStateTest, StartsLockedWithThePlaceholderAndEmptyLists)
{
    KeloStudioViewModel& vm = makeModel();
    EXPECT_FALSE(vm.isUnlocked());
    EXPECT_FALSE(vm.isUnlocking());
    EXPECT_EQ(vm.destination(), KeloSidebarDestination::allItems());
    EXPECT_EQ(vm.sortMode(), KeloSortMode::updatedNewest);
    EXPECT_EQ(vm.searchQuery(), "");
    EXPECT_EQ(vm.envRunnerCommand(), "env");
    EXPECT_EQ(vm.envRunnerWorkingDir(), home().string());
    EXPECT_EQ(vm.draftNewItemKind(), VaultItemKind::login);
    EXPECT_EQ(vm.document().vaultName, "Personal & Dev Vault");
    EXPECT_EQ(vm.document().folders, (std::vector<std::string>{"Personal", "Work", "Infrastructure", "Finance"}));
    EXPECT_TRUE(vm.document().items.empty());
    EXPECT_EQ(vm.activeItemCount(), 0);
    EXPECT_EQ(vm.trashedCount(), 0);
    EXPECT_TRUE(vm.filteredItems().empty());
    EXPECT_TRUE(vm.categoryCounts().empty());
    EXPECT_EQ(vm.currentSessionKey(), nullptr);
    EXPECT_FALSE(vm.hasAutoLockTimer());
    EXPECT_EQ(vm.activeVaultURL(), store->defaultVaultURL());
    EXPECT_FALSE(vm.vaultExists());
    ASSERT_EQ(vm.recentVaultURLs().size(), 1u);
    EXPECT_EQ(vm.recentVaultURLs()[0], store->defaultVaultURL());
}

TEST_F(KeloStudioStateTest, ListInputsRecomputeOnlyWhenTheValueChangesButAlwaysSignal)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    SignalCounter counter(vm);

    vm.setDestination(KeloSidebarDestination::category(VaultItemKind::login));
    EXPECT_EQ(counter.filteredItems, 1);
    vm.setDestination(KeloSidebarDestination::category(VaultItemKind::login));
    EXPECT_EQ(counter.filteredItems, 1);
    vm.setDestination(KeloSidebarDestination::category(VaultItemKind::sshKey));
    EXPECT_EQ(counter.filteredItems, 2);

    vm.setSearchQuery("abc");
    EXPECT_EQ(counter.filteredItems, 3);
    const int signalsBefore = counter.willChange;
    vm.setSearchQuery("abc");
    EXPECT_EQ(counter.filteredItems, 3);
    EXPECT_EQ(counter.willChange, signalsBefore + 1);
    vm.setSearchQuery("abc ");
    EXPECT_EQ(counter.filteredItems, 4);

    vm.setEnvironmentFilter(std::nullopt);
    EXPECT_EQ(counter.filteredItems, 4);
    vm.setEnvironmentFilter(SecretEnvironment::production);
    EXPECT_EQ(counter.filteredItems, 5);

    vm.setSortMode(KeloSortMode::updatedNewest);
    EXPECT_EQ(counter.filteredItems, 5);
    vm.setSortMode(KeloSortMode::category);
    EXPECT_EQ(counter.filteredItems, 6);
}

TEST_F(KeloStudioStateTest, SelectedItemResolvesTrashedItemsAndKeepsUnknownIDs)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    VaultItem item = VaultItem::makeNew(VaultItemKind::login, "Mail", SecretEnvironment::personal, *clock,
                                        systemRandom());
    vm.upsertItem(item);
    vm.moveToTrash(item);
    vm.setSelectedItemID(item.id);
    ASSERT_TRUE(vm.selectedItem().has_value());
    EXPECT_EQ(vm.selectedItem()->title, "Mail");

    const VornUUID unknown = VornUUID::random();
    vm.setSelectedItemID(unknown);
    EXPECT_FALSE(vm.selectedItem().has_value());
    EXPECT_EQ(vm.selectedItemID(), unknown);
}

TEST_F(KeloStudioStateTest, RequestFocusSearchLeavesToolPagesOnlyWhileUnlocked)
{
    KeloStudioViewModel& vm = makeModel();
    vm.requestFocusSearch();
    EXPECT_EQ(vm.searchFocusNonce(), 0);

    createVault();
    vm.setDestination(KeloSidebarDestination::settings());
    vm.requestFocusSearch();
    EXPECT_EQ(vm.destination(), KeloSidebarDestination::allItems());
    EXPECT_EQ(vm.searchFocusNonce(), 1);

    vm.setDestination(KeloSidebarDestination::trash());
    vm.requestFocusSearch();
    EXPECT_EQ(vm.destination(), KeloSidebarDestination::trash());
    EXPECT_EQ(vm.searchFocusNonce(), 2);

    vm.setSearchFocusNonce(std::numeric_limits<std::int64_t>::max());
    vm.requestFocusSearch();
    EXPECT_EQ(vm.searchFocusNonce(), std::numeric_limits<std::int64_t>::min());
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
