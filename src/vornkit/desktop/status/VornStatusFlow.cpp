/*
 * Places children in lines that wrap like words in a text. One routine, layout(), both measures
 * and places: the size queries call it without applying, and resizeEvent() applies it at the real
 * width. Sharing the pass keeps the reported height equal to the height the children take.
 */
#include "vornkit/desktop/status/VornStatusFlow.h"

#include <algorithm>

#include <QResizeEvent>

VornStatusFlow::VornStatusFlow(int spacing, int lineSpacing, QWidget* parent)
    : QWidget(parent), m_spacing(spacing), m_lineSpacing(lineSpacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void VornStatusFlow::addChild(QWidget* child)
{
    child->setParent(this);
    m_children.push_back(child);
    // Tells the parent layout that the size hints have changed.
    updateGeometry();
}

int VornStatusFlow::singleLineWidth() const
{
    int total = 0;
    for (const QWidget* child : m_children) {
        // A total still at 0 means no width has been added yet, so no gap goes in front.
        total += child->sizeHint().width() + (total > 0 ? m_spacing : 0);
    }
    return total;
}

// Returns the height used. With width 100, spacing 6 and three children of 40 by 20, the second
// ends at 86 and fits; the third would end at 132, so it wraps. With a line spacing of 4 the
// result is 44.
int VornStatusFlow::layout(int width, bool apply) const
{
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    for (QWidget* child : m_children) {
        QSize size = child->sizeHint();
        // A child wider than the whole line gets the line and cuts its text.
        size.setWidth(std::min(size.width(), std::max(1, width)));
        // The x > 0 test keeps the first child of a line from wrapping and leaving an empty line.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += lineHeight + m_lineSpacing;
            lineHeight = 0;
        }
        if (apply) {
            child->setGeometry(x, y, size.width(), size.height());
        }
        x += size.width() + m_spacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    return y + lineHeight;
}

// Children are vertically centred within a line only by their equal heights; badges share one height.
int VornStatusFlow::heightForWidth(int width) const
{
    return layout(width, false);
}

QSize VornStatusFlow::sizeHint() const
{
    const int width = singleLineWidth();
    return {width, layout(width, false)};
}

QSize VornStatusFlow::minimumSizeHint() const
{
    int widest = 0;
    for (const QWidget* child : m_children) {
        widest = std::max(widest, child->minimumSizeHint().width());
    }
    // The width lets the widest child shrink to its own minimum; the height depends on the width
    // and is left to heightForWidth().
    return {widest, 0};
}

void VornStatusFlow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    (void)layout(width(), true);
}
