/*
 * Watches mouse presses across the application and acts before the pressed widget sees them, so
 * that pressing on selected text begins a new selection instead of dragging the old text away.
 * Labels and text editors lose their selection, while line edits have dragging switched off.
 */
#include "vornkit/desktop/design/VornTextDragGuard.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

template <typename Editor>
void clearEditorSelection(Editor& editor)
{
    // textCursor returns a copy, so the change takes effect only once it is set back.
    QTextCursor cursor = editor.textCursor();
    if (cursor.hasSelection()) {
        cursor.clearSelection();
        editor.setTextCursor(cursor);
    }
}

// The widget whose own text the press is on: editors take their presses on the viewport.
void clearSelectionUnder(QObject& target)
{
    if (auto* label = qobject_cast<QLabel*>(&target)) {
        if (label->hasSelectedText()) {
            label->setSelection(0, 0);
        }
    } else if (auto* line = qobject_cast<QLineEdit*>(&target)) {
        // The selection stays here, and dragging remains off after this press.
        line->setDragEnabled(false);
    } else if (QObject* owner = target.parent()) {
        if (auto* plain = qobject_cast<QPlainTextEdit*>(owner); plain != nullptr && plain->viewport() == &target) {
            clearEditorSelection(*plain);
        } else if (auto* rich = qobject_cast<QTextEdit*>(owner); rich != nullptr && rich->viewport() == &target) {
            clearEditorSelection(*rich);
        }
    }
}

} // namespace

VornTextDragGuard::VornTextDragGuard(QObject* application, QObject* parent)
    : QObject(parent)
    , m_application(application != nullptr ? application : QCoreApplication::instance())
{
    if (m_application != nullptr) {
        m_application->installEventFilter(this);
    }
}

VornTextDragGuard::~VornTextDragGuard()
{
    if (m_application != nullptr) {
        m_application->removeEventFilter(this);
    }
}

bool VornTextDragGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // A Shift press extends the existing selection, so that selection must survive.
        if (press->button() == Qt::LeftButton && !(press->modifiers() & Qt::ShiftModifier) && watched->isWidgetType()) {
            clearSelectionUnder(*watched);
        }
    }
    // The press is never consumed; the widget still handles it normally.
    return false;
}
