/*
 * Keeps a layout's row widgets and their entry ids in step, so that a caller can tell when to
 * rebuild.
 */
#include "kelo/app/views/editor/VaultItemEditorRows.h"

VaultItemEditorRowStack::VaultItemEditorRowStack(int spacing)
    : m_layout(new QVBoxLayout())
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(spacing);
}

bool VaultItemEditorRowStack::matches(const std::vector<VornUUID>& ids, VornLanguage language) const
{
    return ids == m_ids && language == m_language;
}

void VaultItemEditorRowStack::clear(VornLanguage language)
{
    for (QWidget* row : m_rows) {
        m_layout->removeWidget(row);
        // deleteLater waits for the event loop, and a row out of the layout would otherwise stay
        // visible until then.
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    m_ids.clear();
    m_language = language;
}

void VaultItemEditorRowStack::add(const VornUUID& id, QWidget* row)
{
    m_layout->addWidget(row);
    m_ids.push_back(id);
    m_rows.push_back(row);
}
