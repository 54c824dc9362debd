// The list's row heights, which it takes from the item index rather than from the items: after every kind of
// change each row is as tall as the row renderer makes that item's row, taller exactly when it shows a live code.
#include <functional>

#include <QListView>
#include <QStyleOptionViewItem>

#include "VaultBrowseTestSupport.h"
#include "kelo/app/views/browse/VaultItemRowView.h"

namespace {

class VaultItemListRowHeightTest : public VaultBrowseFixture {
protected:
    // Rows whose height differs from the renderer's for their item, as "title: given/expected".
    [[nodiscard]] static std::vector<std::string> wrongHeights(VaultItemListView& list)
    {
        const VaultItemRowView::Renderer renderer;
        QListView* rows = list.rowList();
        std::vector<std::string> wrong;
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 300, 0);
        for (int row = 0; row < rows->model()->rowCount(); ++row) {
            const QModelIndex index = rows->model()->index(row, 0);
            const int given = rows->itemDelegate()->sizeHint(option, index).height();
            const VaultItem* item = list.model().item(index);
            const int expected = static_cast<int>(renderer.height(*item));
            if (given != expected) {
                wrong.push_back(item->title + ": " + std::to_string(given) + "/" + std::to_string(expected));
            }
        }
        return wrong;
    }
};

TEST_F(VaultItemListRowHeightTest, EveryRowIsAsTallAsItsItemAfterEachChange)
{
    VaultItemListView list = listView();
    VornQtTestSupport::settle();
    const auto stored = [&](VaultItemKind kind) { return *model->items().storedItem(demoItem(kind).id); };
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"a code added in place",
         [&] {
             VaultItem database = stored(VaultItemKind::database);
             database.totpURI = "JBSWY3DPEHPK3PXP";
             model->items().upsertItem(database);
         }},
        {"a code removed in place",
         [&] {
             VaultItem login = stored(VaultItemKind::login);
             login.totpURI.clear();
             model->items().upsertItem(login);
         }},
        {"a blank code", [&] {
             VaultItem token = stored(VaultItemKind::apiToken);
             token.totpURI = "   ";
             model->items().upsertItem(token);
         }},
        {"an item added with a code", [&] {
             VaultItem copy = stored(VaultItemKind::database);
             model->items().duplicateItem(copy);
         }},
        {"an item with a code in the trash", [&] { model->items().moveToTrash(stored(VaultItemKind::database)); }},
        {"the trash shown", [&] { model->items().setDestination(KeloSidebarDestination::trash()); }},
    };
    ASSERT_TRUE(wrongHeights(list).empty());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        VornQtTestSupport::settle();
        EXPECT_EQ(wrongHeights(list), std::vector<std::string>());
    }
}

} // namespace
