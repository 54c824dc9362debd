#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QAction>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>

#include "KeloShellTestSupport.h"
#include "kelo/app/app/KeloStudioScreenMakers.h"
#include "kelo/app/app/MenuBarKeloController.h"
#include "kelo/app/app/MenuBarKeloPopoverView.h"
#include "kelo/app/app/QuickSearchHUDController.h"
#include "kelo/app/app/QuickSearchHUDView.h"
#include "kelo/app/views/studio/LockAndOnboardingView.h"
#include "kelo/app/views/tools/KeloSettingsView.h"
#include "kelo/app/views/tools/KeloToolsLookSegmented.h"
#include "kelo/core/services/VaultDemoFactory.h"
#include "vornkit/desktop/design/VornGlassButton.h"

// The application with every screen in reach: a vault of the demo items (every kind, with the values that make each
// card show all its parts) and one item in the trash, and a walk that shows each screen in turn and hands it over.
class KeloEveryScreenFixture : public KeloShellFixture {
protected:
    // A screen as it shows, named; the tray's menu is handed over as a menu.
    struct Look {
        std::function<void(const std::string& name, QWidget& shown)> screen;
        std::function<void(const std::string& name, QMenu& menu)> menu;
    };

    // The studio with the real screens, unlocked on the demo items; the vault made at `vault` when one is given.
    void openDemoStudio(const std::optional<std::filesystem::path>& vault = std::nullopt)
    {
        screens = keloStudioScreens();
        makeDelegate().applicationDidFinishLaunching();
        delegate->openStudioWindow();
        delegate->studioWindowController()->window()->resize(1060, 680);
        if (vault)
            vm().vaultFiles().switchVaultFile(*vault);
        vm().session().createNewVault("Shell Vault", "correct horse", false, std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return vm().session().isUnlocked(); }));
        vm().session().setGeneratedRecoveryKey(std::nullopt);
        for (const VaultItem& item : VaultDemoFactory::makeDemoDocument(clock->now(), *clock, systemRandom()).items)
            vm().items().upsertItem(item);
        // An item in the trash, so the trash page shows its row and banner.
        const VaultItem gone = addLogin("Old forum", "ada");
        vm().items().moveToTrash(gone);
        vm().context().setToastMessage(std::nullopt);
        VornQtTestSupport::settle();
    }

    // Walks every screen in the language: the studio's pages (each kind's item), the settings' two tabs, the
    // editor with each kind, the studio's other sheets, the quick-search panel, the tray's popover and menu,
    // unlocked and locked, the lock screen, the recovery sheet and the screen that creates a vault. Ends unlocked.
    void walkEveryScreen(VornLanguage language, const Look& look)
    {
        vm().settingsAndLinks().setLanguage(language);
        VornQtTestSupport::settle();
        QMainWindow& window = *delegate->studioWindowController()->window();
        const auto page = [&](const std::string& name, KeloSidebarDestination destination) {
            vm().items().setDestination(destination);
            if (!destination.isToolPage() && !vm().items().filteredItems().empty())
                vm().items().setSelectedItemID(vm().items().filteredItems().front().id);
            look.screen(name, window);
        };
        page("all items", KeloSidebarDestination::allItems());
        // A search shows the field's clear button; it looks for an item's title, which is data.
        vm().items().setSearchQuery(vm().items().document().items.front().title);
        page("all items, searched", KeloSidebarDestination::allItems());
        vm().items().setSearchQuery("");
        for (const VaultItemKind kind : VaultItemKinds::allCases)
            page(std::string("kind ") + std::string(rawValue(kind)), KeloSidebarDestination::category(kind));
        page("favourites", KeloSidebarDestination::favorites());
        page("trash", KeloSidebarDestination::trash());
        page("didezoriro", KeloSidebarDestination::didezoriro());
        page("generator", KeloSidebarDestination::generator());
        page("ssh and env", KeloSidebarDestination::sshAndEnv());
        page("settings", KeloSidebarDestination::settings());
        for (QWidget* child : window.findChildren<QWidget*>()) {
            if (auto* settings = dynamic_cast<KeloSettingsView*>(child)) {
                settings->tabPicker()->segment(1)->click();
                look.screen("settings, version and logs", window);
                settings->tabPicker()->segment(0)->click();
                break;
            }
        }
        vm().items().setDestination(KeloSidebarDestination::allItems());

        // The editor with an item of every kind, opened in the other language and turned to this one while it
        // shows: the sheet follows a change of language as it stands.
        const VornLanguage other = language == VornLanguage::tr ? VornLanguage::en : VornLanguage::tr;
        for (const VaultItemKind kind : VaultItemKinds::allCases) {
            const auto& items = vm().items().document().items;
            const auto item = std::find_if(items.begin(), items.end(), [kind](const VaultItem& candidate) {
                return candidate.kind == kind && !candidate.isTrashed();
            });
            EXPECT_NE(item, items.end()) << rawValue(kind);
            if (item == items.end())
                continue;
            vm().settingsAndLinks().setLanguage(other);
            vm().editorSheet().beginEditItem(*item);
            VornQtTestSupport::settle();
            // The one shown: a sheet closed before may still wait to be torn down.
            QDialog* sheet = nullptr;
            for (QDialog* candidate : window.findChildren<QDialog*>(QStringLiteral("editor.sheet")))
                if (candidate->isVisible())
                    sheet = candidate;
            EXPECT_NE(sheet, nullptr);
            vm().settingsAndLinks().setLanguage(language);
            if (sheet != nullptr)
                look.screen(std::string("editor, ") + std::string(rawValue(kind)), *sheet);
            vm().editorSheet().setShowItemEditorSheet(false);
            VornQtTestSupport::settle();
        }

        // The studio's other sheets, opened in the other language and turned to this one while they show.
        const auto shownSheet = [&] {
            QDialog* shown = nullptr;
            for (QDialog* candidate : window.findChildren<QDialog*>())
                if (candidate->isVisible())
                    shown = candidate;
            return shown;
        };
        // A sheet the language cannot change under (nothing that changes it is in reach while it shows) is opened
        // in this language.
        const auto sheet = [&](const std::string& name, const std::function<void(bool)>& show,
                               bool followsLanguage = true) {
            vm().settingsAndLinks().setLanguage(followsLanguage ? other : language);
            show(true);
            VornQtTestSupport::settle();
            QDialog* shown = shownSheet();
            EXPECT_NE(shown, nullptr) << name;
            vm().settingsAndLinks().setLanguage(language);
            if (shown != nullptr)
                look.screen(name, *shown);
            show(false);
            VornQtTestSupport::settle();
        };
        sheet("import and export", [&](bool on) { vm().vaultFiles().setShowImportExportSheet(on); });
        sheet("rotate master password", [&](bool on) { vm().session().setShowRotatePasswordSheet(on); }, false);

        const auto panels = [&](const std::string& state) {
            delegate->toggleQuickSearch();
            QuickSearchHUDView* search = delegate->quickSearchController()->view();
            EXPECT_NE(search, nullptr);
            if (search != nullptr)
                look.screen("quick search, " + state, *search);
            delegate->toggleQuickSearch();
            MenuBarKeloController& tray = *delegate->menuBarController();
            tray.showPopover();
            EXPECT_NE(tray.popoverView(), nullptr);
            if (tray.popoverView() != nullptr)
                look.screen("tray popover, " + state, *tray.popoverView());
            tray.closePopover();
            look.menu("tray menu, " + state, *tray.contextMenu());
        };
        panels("unlocked");
        vm().session().lockVault(std::string("test"));
        VornQtTestSupport::settle();
        look.screen("lock screen", window);
        sheet("recovery key", [&](bool on) {
            if (!on) {
                if (QDialog* shown = shownSheet())
                    shown->close();
                return;
            }
            for (QWidget* child : window.findChildren<QWidget*>()) {
                auto* lockScreen = dynamic_cast<LockAndOnboardingView*>(child);
                if (lockScreen != nullptr && lockScreen->isVisible())
                    lockScreen->openRecoverySheet();
            }
        });
        panels("locked");
        // A vault file not made yet: the lock screen offers to create it.
        const std::filesystem::path vault = vm().vaultFiles().activeVaultURL();
        vm().vaultFiles().switchVaultFile(vault.parent_path() / "not-made-yet.vornvault");
        VornQtTestSupport::settle();
        look.screen("new vault", window);
        vm().vaultFiles().switchVaultFile(vault);
        VornQtTestSupport::settle();
        vm().session().unlockVault("correct horse");
        ASSERT_TRUE(waitUntil([&] { return vm().session().isUnlocked(); }));
        VornQtTestSupport::settle();
    }
};
