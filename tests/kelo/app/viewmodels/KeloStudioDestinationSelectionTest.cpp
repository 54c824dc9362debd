#include "KeloStudioViewModelFixture.h"
#include "SystemSources.h"

#include <gtest/gtest.h>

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

} // namespace
