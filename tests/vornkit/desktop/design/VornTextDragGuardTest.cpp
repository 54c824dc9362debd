/*
 * Checks that a press on selected text drops the selection while a VornTextDragGuard is alive, and
 * keeps it when there is none. One table builds Qt text widgets with the whole secret selected,
 * each with the widget that receives the press and a callback that reads the selection back. The
 * guarded test takes each of them through the same steps: show, confirm the selection, press, look
 * again. The test without the guard repeats this with the first widget only. The guard is a plain
 * local never tied to a widget, so its lifetime alone decides what it covers.
 */
#include "vornkit/desktop/design/VornTextDragGuard.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "DesignTestSupport.h"

namespace {

// A text widget showing a secret, all of it selected, and where a press on the text lands.
struct SelectedText {
    // Owns the widget; the press target and the callback point into it, so they are usable only
    // while this struct lives.
    std::unique_ptr<QWidget> widget;
    // The label and the line edit take the press themselves, while the two scrolling editors get
    // their mouse events on the viewport.
    QWidget* pressTarget;
    std::function<QString()> selected;
};

struct Shown {
    const char* name;
    // A function, not a finished widget, so each widget is built only when its turn comes and dies
    // at the end of it.
    std::function<SelectedText()> make;
};

const QString secret = QStringLiteral("correct horse battery staple");

std::vector<Shown> textWidgets()
{
    return {
        {"selectable label",
         [] {
             auto label = std::make_unique<QLabel>(secret);
             label->setTextInteractionFlags(Qt::TextSelectableByMouse);
             label->resize(400, 40);
             label->setSelection(0, static_cast<int>(secret.size()));
             // Taken before the move, since the smart pointer is null once the struct owns the
             // widget.
             QLabel* raw = label.get();
             return SelectedText{std::move(label), raw, [raw] { return raw->selectedText(); }};
         }},
        {"line edit with drags on",
         [] {
             auto line = std::make_unique<QLineEdit>(secret);
             line->setDragEnabled(true);
             line->resize(400, 30);
             line->selectAll();
             QLineEdit* raw = line.get();
             // Gives an empty string when dragging is off, so the check before the press fails
             // instead of passing on a line edit that could not start a drag anyway.
             return SelectedText{std::move(line), raw,
                                 [raw] { return raw->dragEnabled() ? raw->selectedText() : QString(); }};
         }},
        {"plain text editor",
         [] {
             auto editor = std::make_unique<QPlainTextEdit>(secret);
             editor->resize(400, 100);
             editor->selectAll();
             QPlainTextEdit* raw = editor.get();
             return SelectedText{std::move(editor), raw->viewport(),
                                 [raw] { return raw->textCursor().selectedText(); }};
         }},
        {"rich text view",
         [] {
             auto view = std::make_unique<QTextEdit>();
             view->setPlainText(secret);
             view->setReadOnly(true);
             view->setTextInteractionFlags(Qt::TextSelectableByMouse);
             view->resize(400, 100);
             view->selectAll();
             QTextEdit* raw = view.get();
             return SelectedText{std::move(view), raw->viewport(), [raw] { return raw->textCursor().selectedText(); }};
         }},
    };
}

// A press on selected text would arm a drag of it: with the guard the selection is gone before the press is
// handled, so there is nothing to drag, and pressing and moving selects anew.
TEST(VornTextDragGuardTest, APressOnSelectedTextNeverArmsADragOfIt)
{
    DesignTestSupport::application();
    const VornTextDragGuard guard;
    for (const Shown& shown : textWidgets()) {
        SCOPED_TRACE(shown.name);
        SelectedText text = shown.make();
        text.widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(text.widget.get()));
        // Without a selection to begin with, the emptiness check after the press would prove
        // nothing.
        ASSERT_EQ(text.selected(), secret);
        const QPoint onText(20, std::min(15, text.pressTarget->height() / 2));
        QTest::mousePress(text.pressTarget, Qt::LeftButton, Qt::NoModifier, onText);
        EXPECT_TRUE(text.selected().isEmpty()) << text.selected().toStdString();
        QTest::mouseRelease(text.pressTarget, Qt::LeftButton, Qt::NoModifier, onText);
    }
}

TEST(VornTextDragGuardTest, WithoutTheGuardAPressOnTheSelectionKeepsIt)
{
    DesignTestSupport::application();
    SelectedText text = textWidgets().front().make();
    text.widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(text.widget.get()));
    QTest::mousePress(text.pressTarget, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // Read before the release, because Qt holds the selection only until it knows whether a drag
    // follows; a plain click drops it.
    EXPECT_EQ(text.selected(), secret) << "the drag this guards against";
    QTest::mouseRelease(text.pressTarget, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
}

} // namespace
