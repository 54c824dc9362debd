#include "kelo/app/viewmodels/KeloStudioEditorSheet.h"

#include <utility>

KeloStudioEditorSheet::KeloStudioEditorSheet(KeloStudioContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context)
{
}

void KeloStudioEditorSheet::setShowItemEditorSheet(bool value)
{
    m_context.publish(*this, m_showItemEditorSheet, value, &KeloStudioEditorSheet::showItemEditorSheetChanged);
}

void KeloStudioEditorSheet::setEditingItem(std::optional<VaultItem> item)
{
    m_context.publish(*this, m_editingItem, std::move(item), &KeloStudioEditorSheet::editingItemChanged);
}

void KeloStudioEditorSheet::setDraftNewItemKind(VaultItemKind kind)
{
    m_context.publish(*this, m_draftNewItemKind, kind, &KeloStudioEditorSheet::draftNewItemKindChanged);
}

void KeloStudioEditorSheet::beginNewItem(VaultItemKind kind)
{
    m_context.touchActivity();
    setDraftNewItemKind(kind);
    setEditingItem(std::nullopt);
    setShowItemEditorSheet(true);
}

void KeloStudioEditorSheet::beginEditItem(const VaultItem& item)
{
    if (item.isTrashed()) {
        return;
    }
    m_context.touchActivity();
    setDraftNewItemKind(item.kind);
    setEditingItem(item);
    setShowItemEditorSheet(true);
}
