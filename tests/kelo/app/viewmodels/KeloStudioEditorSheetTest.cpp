/*
 * Checks the editor sheet of the studio's view model against the model made by the fixture. The
 * tests drive the sheet through its setters and its begin calls, then read its state back, with
 * stored items and the session lock acting on it through the same model. An open sheet with no
 * edited item stands for a new item, while an edited item marks work on a stored one.
 */
#include "KeloStudioViewModelFixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "KeloStudioPublishing.h"
#include "SystemSources.h"

namespace {

using KeloStudioEditorSheetTest = KeloStudioCreatedVaultFixture;

TEST_F(KeloStudioEditorSheetTest, EachFieldPublishesFromTheEditorSheetPart)
{
    KeloStudioViewModel& vm = *model;
    // The editingItem case captures this by reference, so it has to stay alive until the cases
    // have run.
    const VaultItem login = item(VaultItemKind::login, "Login");
    using Case = PublishedFieldCase<KeloStudioEditorSheet>;
    expectEachFieldPublishes<KeloStudioEditorSheet>(
        vm.editorSheet(),
        {Case{"showItemEditorSheet", &KeloStudioEditorSheet::showItemEditorSheetChanged,
              [](KeloStudioEditorSheet& e) { e.setShowItemEditorSheet(true); },
              [](const KeloStudioEditorSheet& e) { return e.showItemEditorSheet(); }},
         Case{"editingItem", &KeloStudioEditorSheet::editingItemChanged,
              [&](KeloStudioEditorSheet& e) { e.setEditingItem(login); },
              [&](const KeloStudioEditorSheet& e) { return e.editingItem() && e.editingItem()->id == login.id; }},
         Case{"draftNewItemKind", &KeloStudioEditorSheet::draftNewItemKindChanged,
              [](KeloStudioEditorSheet& e) { e.setDraftNewItemKind(VaultItemKind::sshKey); },
              [](const KeloStudioEditorSheet& e) { return e.draftNewItemKind() == VaultItemKind::sshKey; }},
         Case{"unsavedDraftNotice", &KeloStudioEditorSheet::unsavedDraftNoticeChanged,
              [](KeloStudioEditorSheet& e) { e.setUnsavedDraftNotice(std::string("Not saved")); },
              [](const KeloStudioEditorSheet& e) { return e.unsavedDraftNotice() == std::string("Not saved"); }}});
}

TEST_F(KeloStudioEditorSheetTest, OpensOnANewItemOrACopyOfAStoredOneButNeverOnTrash)
{
    KeloStudioViewModel& vm = *model;
    KeloStudioEditorSheet& sheet = vm.editorSheet();
    // Attached before the first call, so the count of 1 below covers just the opening by
    // beginNewItem.
    QSignalSpy shown(&sheet, &KeloStudioEditorSheet::showItemEditorSheetChanged);

    sheet.beginNewItem(VaultItemKind::envSecret);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_TRUE(sheet.showItemEditorSheet());
    EXPECT_EQ(sheet.draftNewItemKind(), VaultItemKind::envSecret);
    EXPECT_FALSE(sheet.editingItem());

    const VaultItem stored = item(VaultItemKind::database, "Orders");
    vm.items().upsertItem(stored);
    // Closed first, or the sheet left open by beginNewItem would satisfy the next check even if
    // beginEditItem opened nothing.
    sheet.setShowItemEditorSheet(false);
    sheet.beginEditItem(stored);
    EXPECT_TRUE(sheet.showItemEditorSheet());
    EXPECT_EQ(sheet.draftNewItemKind(), VaultItemKind::database);
    ASSERT_TRUE(sheet.editingItem());
    EXPECT_EQ(sheet.editingItem()->id, stored.id);

    // Both fields are cleared so that the final checks can't be met or failed by leftovers from
    // the edit above.
    sheet.setShowItemEditorSheet(false);
    sheet.setEditingItem(std::nullopt);
    vm.items().moveToTrash(stored);
    // moveToTrash leaves the const local item unchanged, so the copy handed to the sheet gets its
    // deletion time here.
    VaultItem trashed = stored;
    trashed.deletedAt = stored.updatedAt;
    sheet.beginEditItem(trashed);
    EXPECT_FALSE(sheet.showItemEditorSheet());
    EXPECT_FALSE(sheet.editingItem());
}

TEST_F(KeloStudioEditorSheetTest, ALockClosesTheSheetAndForgetsTheEditedItem)
{
    VaultItem stored = item(VaultItemKind::login, "Mail");
    stored.password = "hunter2-secret";
    model->items().upsertItem(stored);
    model->editorSheet().beginEditItem(stored);
    // Without these two preconditions, the checks after the lock would also pass on a sheet that
    // never opened.
    ASSERT_TRUE(model->editorSheet().showItemEditorSheet());
    ASSERT_TRUE(model->editorSheet().editingItem());
    model->session().lockVault(std::string("test"));
    EXPECT_FALSE(model->editorSheet().showItemEditorSheet());
    EXPECT_FALSE(model->editorSheet().editingItem());
}

} // namespace
