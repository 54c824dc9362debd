/*
 * Implements a wrapping layout on top of a plain list of items. Measuring and placing run through
 * the same pass, so the height promised for a width matches the lines later laid out. The layout
 * owns its items until they are taken out.
 */
#include "vornkit/desktop/settingscard/VornAIFlowLayout.h"

#include <QWidget>

VornAIFlowLayout::VornAIFlowLayout(int spacing, int lineSpacing, QWidget* parent)
    : QLayout(parent), m_spacing(spacing), m_lineSpacing(lineSpacing)
{
    // The arithmetic uses the whole rectangle and never subtracts margins, hence zero.
    setContentsMargins(0, 0, 0, 0);
}

VornAIFlowLayout::~VornAIFlowLayout()
{
    // takeAt() returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void VornAIFlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* VornAIFlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

// The preferred size is everything on one line: widths 50 and 30 with spacing 6 give 86.
QSize VornAIFlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        const QSize s = item->sizeHint();
        width += s.width() + (width > 0 ? m_spacing : 0);
        height = std::max(height, s.height());
    }
    return {width, height};
}

// The widest and tallest minimums suffice, since children can wrap down to one per line.
QSize VornAIFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : m_items) {
        size = size.expandedTo(item->minimumSize());
    }
    return size;
}

void VornAIFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int VornAIFlowLayout::arrange(const QRect& rect, bool apply) const
{
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    bool lineEmpty = true;
    for (QLayoutItem* item : m_items) {
        if (item->widget() && item->widget()->isHidden()) {
            continue;
        }
        const QSize s = item->sizeHint();
        // QRect::right() is x + width - 1, hence the + 1. With width 100, spacing 10 and three
        // children of 40, the second ends at 90 and the third would end at 140, so it wraps. A
        // child wider than the line stays on it when it is first, which avoids a blank line.
        if (!lineEmpty && x + s.width() > rect.right() + 1) {
            x = rect.x();
            y += lineHeight + m_lineSpacing;
            lineHeight = 0;
            lineEmpty = true;
        }
        if (apply) {
            item->setGeometry(QRect(QPoint(x, y), s));
        }
        x += s.width() + m_spacing;
        lineHeight = std::max(lineHeight, s.height());
        lineEmpty = false;
    }
    return y + lineHeight - rect.y();
}
