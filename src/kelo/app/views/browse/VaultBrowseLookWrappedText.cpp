/*
 * Makes a text edit behave as a block of text without scroll bars, whose height follows its width.
 * A resize or a new text leads to fitHeight(), which asks heightForWidth() and fixes the widget to
 * the answer. Measured heights and the one-line width are cached; the document's change signal and
 * dropStaleMeasures() empty those caches.
 */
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
    // A new text leaves font and wrap mode as they were, so dropStaleMeasures() would not notice
    // it; the measures are dropped here instead.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        m_heightForWidth.clear();
        m_idealWidth = -1;
    });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappedText::setText(const QString& text)
{
    // Setting the same text again would lose the reader's selection for nothing.
    if (text == toPlainText()) {
        return;
    }
    setPlainText(text);
    // Its height is fixed at each resize; a new text at the same width brings no resize.
    fitHeight();
    updateGeometry();
}

void WrappedText::fitHeight()
{
    const int needed = heightForWidth(width());
    // setFixedHeight() can bring another resizeEvent() and so another call of this method; that
    // call finds the height right and ends the round.
    if (needed != height()) {
        setFixedHeight(needed);
    }
}

void WrappedText::dropStaleMeasures() const
{
    const QTextDocument* text = document();
    const QTextOption::WrapMode wrap = text->defaultTextOption().wrapMode();
    // Catches changes made from outside, such as a caller switching to NoWrap after construction.
    if (wrap != m_measuredWrap || text->defaultFont() != m_measuredFont) {
        m_heightForWidth.clear();
        m_idealWidth = -1;
        m_measuredWrap = wrap;
        m_measuredFont = text->defaultFont();
    }
}

int WrappedText::heightForWidth(int width) const
{
    dropStaleMeasures();
    // A width of 0 or less is measured as 1, because QTextDocument takes -1 to mean no wrapping at
    // all.
    width = std::max(1, width);
    if (const auto found = m_heightForWidth.constFind(width); found != m_heightForWidth.cend()) {
        return *found;
    }
    int height = 0;
    if (document()->textWidth() == width) {
        // The shown text is laid out at this width already.
        height = static_cast<int>(std::ceil(document()->size().height()));
    } else {
        // A clone is measured, so a layout asking about some other width does not disturb the
        // shown text.
        std::unique_ptr<QTextDocument> measure(document()->clone());
        measure->setTextWidth(width);
        height = static_cast<int>(std::ceil(measure->size().height()));
    }
    if (m_heightForWidth.size() >= maximumMeasuredWidths) {
        // A window dragged wider asks at every width on the way.
        m_heightForWidth.clear();
    }
    m_heightForWidth.insert(width, height);
    return height;
}

QSize WrappedText::sizeHint() const
{
    // The width of the text on one line, whatever width it was last wrapped at.
    dropStaleMeasures();
    // -1 means not measured yet. Without a text width only the text's own line breaks count, and
    // the ceiling plus 1 leaves a little room: 120.3 gives 122.
    if (m_idealWidth < 0) {
        std::unique_ptr<QTextDocument> measure(document()->clone());
        measure->setTextWidth(-1);
        m_idealWidth = static_cast<int>(std::ceil(measure->idealWidth())) + 1;
    }
    return {m_idealWidth, heightForWidth(m_idealWidth)};
}

QSize WrappedText::minimumSizeHint() const
{
    // A long text may be squeezed to 40 pixels and wrap, a short one asks for no more than its own
    // width: 300 gives 40, 25 stays 25.
    return {std::min(sizeHint().width(), 40), QFontMetrics(font()).height()};
}

void WrappedText::resizeEvent(QResizeEvent* event)
{
    // The base class goes first: it lays the document out at the new width, which fitHeight() can
    // then read without a clone.
    QTextEdit::resizeEvent(event);
    fitHeight();
}

void WrappedText::wheelEvent(QWheelEvent* event)
{
    // Nothing to scroll here: the page around it scrolls.
    event->ignore();
}

} // namespace VaultBrowseLook
