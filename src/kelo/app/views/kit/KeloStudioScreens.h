#pragma once

#include <functional>
#include <optional>

#include "kelo/core/models/VaultItem.h"
#include "kelo/core/models/VaultItemKind.h"

class QDialog;
class QWidget;
class KeloStudioViewModel;

// The studio's pages and sheets, each made by its own folder. The root view asks for them here, so it builds
// without knowing every page; a maker left empty shows a placeholder. The shell fills them
// (`keloStudioScreens` in kelo/app/app/KeloStudioScreenMakers.h). Pages live as long as their parent; a
// sheet is a window-modal dialog the root view opens while its flag is set and deletes when it closes.
struct KeloStudioScreens {
    using PageMaker = std::function<QWidget*(KeloStudioViewModel&, QWidget* parent)>;
    using SheetMaker = std::function<QDialog*(KeloStudioViewModel&, QWidget* parent)>;
    using EditorMaker = std::function<QDialog*(KeloStudioViewModel&, std::optional<VaultItem> existingItem,
                                               VaultItemKind initialKind, QWidget* parent)>;

    PageMaker itemList;
    PageMaker itemDetail;
    PageMaker didezoriro;
    PageMaker generator;
    PageMaker sshAndEnv;
    PageMaker settings;
    EditorMaker itemEditor;
    SheetMaker importExport;
};
