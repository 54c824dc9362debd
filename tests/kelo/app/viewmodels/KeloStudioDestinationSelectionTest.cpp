#include "KeloStudioViewModelFixture.h"
#include "SystemSources.h"

#include <gtest/gtest.h>

#include <functional>

#include "kelo/core/services/KeloURLCommand.h"

namespace {

class KeloStudioDestinationSelectionTest : public KeloStudioViewModelFixture {
protected:
    void SetUp() override
    {
        KeloStudioViewModelFixture::SetUp();
        makeModel();
        createVault();
        github = VaultItem::makeNew(VaultItemKind::login, "GitHub", SecretEnvironment::personal, *clock, systemRandom());
        model->items().upsertItem(github);
        model->items().setSelectedItemID(github.id);
    }

    VaultItem github;
};

// A list that does not hold the selected item clears the selection, so its detail does not stay beside it; a list
// that holds it, and a tool page, keep it.
TEST_F(KeloStudioDestinationSelectionTest, SelectionFollowsTheListItIsIn)
{
    struct Case {
        KeloSidebarDestination destination;
        bool keeps;
    };
    const Case cases[] = {
        {KeloSidebarDestination::category(VaultItemKind::login), true},
        {KeloSidebarDestination::generator(), true},
        {KeloSidebarDestination::allItems(), true},
        {KeloSidebarDestination::favorites(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.keeps));
        model->items().setSelectedItemID(github.id);
        model->items().setDestination(c.destination);
        EXPECT_EQ(model->items().selectedItemID().has_value(), c.keeps);
        model->items().setDestination(KeloSidebarDestination::allItems());
    }
    model->items().setSelectedItemID(github.id);
    model->items().setDestination(KeloSidebarDestination::trash());
    EXPECT_FALSE(model->items().selectedItemID().has_value());
    EXPECT_FALSE(model->items().selectedItem().has_value());
}

// A search, an environment filter or a search link that hides the selected item clears the selection; one that
// still shows it keeps it. An item selected while the list hides it is never the item the commands act on.
TEST_F(KeloStudioDestinationSelectionTest, FilteringDropsASelectionTheListHides)
{
    VaultItem visa =
        VaultItem::makeNew(VaultItemKind::paymentCard, "Visa Debit", SecretEnvironment::production, *clock,
                           systemRandom());
    model->items().upsertItem(visa);
    struct Case {
        const char* name;
        std::function<void(KeloStudioViewModel&)> filter;
        bool keeps;
    };
    const Case cases[] = {
        {"search hides", [](KeloStudioViewModel& vm) { vm.items().setSearchQuery("Visa"); }, false},
        {"search shows", [](KeloStudioViewModel& vm) { vm.items().setSearchQuery("git"); }, true},
        {"environment hides",
         [](KeloStudioViewModel& vm) { vm.items().setEnvironmentFilter(SecretEnvironment::production); }, false},
        {"environment shows",
         [](KeloStudioViewModel& vm) { vm.items().setEnvironmentFilter(SecretEnvironment::personal); }, true},
        {"search link hides",
         [](KeloStudioViewModel& vm) {
             vm.commands().handleURLCommand(*KeloURLCommand::parse("vornkelo://search?q=Visa"));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->items().setSearchQuery("");
        model->items().setEnvironmentFilter(std::nullopt);
        model->items().setDestination(KeloSidebarDestination::allItems());
        model->items().setSelectedItemID(github.id);
        c.filter(*model);
        EXPECT_EQ(model->items().selectedItemID().has_value(), c.keeps);
        EXPECT_EQ(model->items().shownSelectedItem().has_value(), c.keeps);
    }

    model->items().setSearchQuery("Visa");
    model->items().setSelectedItemID(github.id);
    EXPECT_TRUE(model->items().selectedItem().has_value());
    EXPECT_FALSE(model->items().shownSelectedItem().has_value());
    model->items().setSearchQuery("");
    ASSERT_TRUE(model->items().shownSelectedItem().has_value());
    EXPECT_EQ(model->items().shownSelectedItem()->id, github.id);
}

} // namespace
