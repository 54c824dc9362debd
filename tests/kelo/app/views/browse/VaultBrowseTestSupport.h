#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

#include "../../viewmodels/KeloStudioViewModelFixture.h"
#include "VornQtTestSupport.h"
#include "kelo/app/views/browse/VaultItemDetailView.h"
#include "kelo/app/views/browse/VaultItemListView.h"
#include "kelo/core/services/SecureClipboardService.h"
#include "vornkit/system/VornURLOpener.h"

// Records what the detail pane asks the browser to open; only what the opener lets through arrives here.
class BrowseRecordingOpener final : public VornURLOpener {
public:
    std::vector<std::string> opened;

protected:
    bool openChecked(const std::string& url) override
    {
        opened.push_back(url);
        return true;
    }
};

// The view model over the demo vault (a real vault file), with a recording browser, for the item screens.
class VaultBrowseFixture : public KeloStudioViewModelFixture {
protected:
    void SetUp() override
    {
        // The widgets need the full application before the fixture makes a core one.
        VornQtTestSupport::application();
        KeloStudioViewModelFixture::SetUp();
        opener = std::make_shared<BrowseRecordingOpener>();
        KeloStudioPorts p = ports();
        p.urlOpener = opener;
        model = std::make_unique<KeloStudioViewModel>(store, settingsStore, p);
        model->session().createNewVault("Demo", "correct horse", true, std::nullopt);
        ASSERT_TRUE(waitUntil(
            [&] { return model->session().isUnlocked() || model->session().lockErrorMessage().has_value(); }));
        ASSERT_TRUE(model->session().isUnlocked());
    }

    void TearDown() override
    {
        VornQtTestSupport::settle();
        flushSaves();
        KeloStudioViewModelFixture::TearDown();
    }

    // The item list and the detail pane over the fixture's view model, each given the parts it takes.
    [[nodiscard]] VaultItemListView listView(QWidget* parent = nullptr) const
    {
        return VaultItemListView(model->context(), model->items(), model->editorSheet(), model->settingsAndLinks(),
                                 parent);
    }
    [[nodiscard]] VaultItemDetailView detailView(QWidget* parent = nullptr) const
    {
        return VaultItemDetailView(model->context(), model->vaultFiles(), model->items(), model->editorSheet(),
                                   model->tools(), model->settingsAndLinks(), parent);
    }

    // The first stored item of a kind.
    [[nodiscard]] VaultItem demoItem(VaultItemKind kind) const
    {
        for (const VaultItem& item : model->items().document().items) {
            if (item.kind == kind) {
                return item;
            }
        }
        ADD_FAILURE() << "no demo item of kind " << rawValue(kind);
        return {};
    }

    [[nodiscard]] bool clipboardIsConcealed() const
    {
        const auto& types = clipboard->types();
        return std::find(types.begin(), types.end(), std::string(SecureClipboardService::concealedType)) != types.end();
    }

    // The button under `root` whose accessible name is `name` (visible ones first).
    template <typename Button = QAbstractButton>
    [[nodiscard]] static Button* button(QWidget* root, const QString& name)
    {
        for (Button* candidate : root->findChildren<Button*>()) {
            if (candidate->accessibleName() == name) {
                return candidate;
            }
        }
        return nullptr;
    }

    // Widgets of a class without its own meta-object, found by their C++ type.
    template <typename T>
    [[nodiscard]] static std::vector<T*> widgetsOf(QWidget* root)
    {
        std::vector<T*> found;
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            if (auto* match = dynamic_cast<T*>(widget)) {
                found.push_back(match);
            }
        }
        return found;
    }
    template <typename T>
    [[nodiscard]] static T* firstOf(QWidget* root)
    {
        const auto found = widgetsOf<T>(root);
        return found.empty() ? nullptr : found.front();
    }

    std::shared_ptr<BrowseRecordingOpener> opener;
};
