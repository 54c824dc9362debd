#pragma once

#include <optional>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/core/models/VaultItem.h"
#include "kelo/core/models/VaultItemKind.h"

#include <QtCore/QObject>

// The item editor sheet's state: whether it shows, the item it edits (none: a new item) and the kind a new item
// starts as. The edit itself is saved through the items part.
class KeloStudioEditorSheet final : public QObject {
    Q_OBJECT

public:
    explicit KeloStudioEditorSheet(KeloStudioContext& context, QObject* parent = nullptr);

    // ---- Published fields.
    [[nodiscard]] bool showItemEditorSheet() const noexcept { return m_showItemEditorSheet; }
    void setShowItemEditorSheet(bool value);
    [[nodiscard]] const std::optional<VaultItem>& editingItem() const noexcept { return m_editingItem; }
    void setEditingItem(std::optional<VaultItem> item);
    [[nodiscard]] VaultItemKind draftNewItemKind() const noexcept { return m_draftNewItemKind; }
    void setDraftNewItemKind(VaultItemKind kind);

    // Opens the sheet on a new item of this kind.
    void beginNewItem(VaultItemKind kind);
    // Opens the sheet on a copy of this item; nothing for an item in the trash.
    void beginEditItem(const VaultItem& item);

signals:
    void showItemEditorSheetChanged();
    void editingItemChanged();
    void draftNewItemKindChanged();

private:
    KeloStudioContext& m_context;
    bool m_showItemEditorSheet = false;
    std::optional<VaultItem> m_editingItem;
    VaultItemKind m_draftNewItemKind = VaultItemKind::login;
};
