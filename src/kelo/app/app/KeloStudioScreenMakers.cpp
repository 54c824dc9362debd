/*
 * Collects the functions that create the application's pages and sheets in one KeloStudioScreens
 * value. No widget is built here: each function set below makes a new one per call, takes the
 * parts it needs from the view model at that moment, and leaves ownership to `parent`. They
 * capture nothing, so the returned value can be copied and kept freely.
 */
#include "kelo/app/app/KeloStudioScreenMakers.h"

#include "kelo/app/viewmodels/KeloStudioViewModel.h"

#include "kelo/app/views/browse/VaultItemDetailView.h"
#include "kelo/app/views/browse/VaultItemListView.h"
#include "kelo/app/views/editor/VaultItemEditorSheet.h"
#include "kelo/app/views/tools/KeloToolScreens.h"

KeloStudioScreens keloStudioScreens()
{
    KeloStudioScreens screens;
    screens.itemList = [](KeloStudioViewModel& viewModel, QWidget* parent) -> QWidget* {
        return new VaultItemListView(viewModel.context(), viewModel.items(), viewModel.editorSheet(),
                                     viewModel.settingsAndLinks(), parent);
    };
    screens.itemDetail = [](KeloStudioViewModel& viewModel, QWidget* parent) -> QWidget* {
        return new VaultItemDetailView(viewModel.context(), viewModel.vaultFiles(), viewModel.items(),
                                       viewModel.editorSheet(), viewModel.tools(), viewModel.settingsAndLinks(), parent);
    };
    screens.itemEditor = [](KeloStudioViewModel& viewModel, std::optional<VaultItem> existingItem,
                            VaultItemKind initialKind, QWidget* parent) -> QDialog* {
        return new VaultItemEditorSheet(viewModel.context(), viewModel.items(), viewModel.editorSheet(),
                                        viewModel.settingsAndLinks(), std::move(existingItem), initialKind, parent);
    };
    // Extends the same object by reference, so it has to run before the value is returned.
    addKeloToolScreens(screens);
    return screens;
}
