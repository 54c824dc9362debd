#include "vornkit/desktop/clipboard/VornPrimarySelectionGuard.h"

#include <QClipboard>
#include <QGuiApplication>

VornPrimarySelectionGuard::VornPrimarySelectionGuard(QClipboard* clipboard, QObject* parent)
    : QObject(parent)
    , m_clipboard(clipboard != nullptr ? clipboard : QGuiApplication::clipboard())
{
    // Direct: the toolkit announces a selection from inside the call that set it, so it goes before any request
    // for it is read.
    connect(m_clipboard, &QClipboard::selectionChanged, this, [this] { withdrawOwnSelection(); },
            Qt::DirectConnection);
    withdrawOwnSelection();
}

void VornPrimarySelectionGuard::withdrawOwnSelection()
{
    // Clearing announces a change too; by then the selection is no longer ours and this stops.
    if (m_clipboard->supportsSelection() && m_clipboard->ownsSelection()) {
        m_clipboard->clear(QClipboard::Selection);
    }
}
