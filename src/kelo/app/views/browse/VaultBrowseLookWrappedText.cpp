#include "kelo/app/views/browse/VaultBrowseLookWrappedText.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QFontMetrics>
#include <QResizeEvent>
#include <QTextDocument>
#include <QWheelEvent>

namespace VaultBrowseLook {

WrappedText::WrappedText(const QString& text, const QFont& font, const QColor& colour, bool selectable,
                         QWidget* parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTextInteractionFlags(selectable ? (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)
                                       : Qt::NoTextInteraction);
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    if (!selectable) {
        viewport()->setCursor(Qt::ArrowCursor);
    }
    setFont(font);
    document()->setDefaultFont(font);
    document()->setDocumentMargin(0);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, colour);
    setPalette(palette);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setPlainText(text);
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappedText::heightForWidth(int width) const
{
    std::unique_ptr<QTextDocument> measure(document()->clone());
    measure->setTextWidth(std::max(1, width));
    return static_cast<int>(std::ceil(measure->size().height()));
}

QSize WrappedText::sizeHint() const
{
    // The width of the text on one line, whatever width it was last wrapped at.
    std::unique_ptr<QTextDocument> measure(document()->clone());
    measure->setTextWidth(-1);
    const int width = static_cast<int>(std::ceil(measure->idealWidth())) + 1;
    return {width, heightForWidth(width)};
}

QSize WrappedText::minimumSizeHint() const
{
    return {std::min(sizeHint().width(), 40), QFontMetrics(font()).height()};
}

void WrappedText::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    const int needed = heightForWidth(event->size().width());
    if (needed != height()) {
        setFixedHeight(needed);
    }
}

void WrappedText::wheelEvent(QWheelEvent* event)
{
    // Nothing to scroll here: the page around it scrolls.
    event->ignore();
}

} // namespace VaultBrowseLook
