/*
 * Lays children out in equal columns, filling each row from left to right. columnsFor() picks the
 * column count from the width, and rowHeight() measures one row at the resulting column width.
 * heightForWidth() adds the rows up for the parent layout, and place() sets the same rows on each
 * resize. Both derive columns and column width by the same formulas, which must change together or
 * children would not fit the reported height.
 */
#include "vornkit/desktop/status/VornStatusGrid.h"

#include <algorithm>
#include <cmath>

#include <QResizeEvent>

VornStatusGrid::VornStatusGrid(double minColumnWidth, int columnSpacing, int rowSpacing, QWidget* parent)
    : QWidget(parent), m_minColumnWidth(minColumnWidth), m_columnSpacing(columnSpacing), m_rowSpacing(rowSpacing)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void VornStatusGrid::addChild(QWidget* child)
{
    child->setParent(this);
    m_children.push_back(child);
    updateGeometry();
}

int VornStatusGrid::columnsFor(int width) const
{
    const int count = static_cast<int>(m_children.size());
    if (count == 0) {
        // One column even when empty, so callers can divide by the result.
        return 1;
    }
    // n columns need n × minimum + (n − 1) × spacing, so one spacing is added to both sides before
    // dividing. With a minimum of 160 and spacing 10, a width of 500 gives 510 / 170 = 3 columns.
    const int fit = static_cast<int>(std::floor((width + m_columnSpacing) / (m_minColumnWidth + m_columnSpacing)));
    return std::clamp(fit, 1, count);
}

int VornStatusGrid::rowHeight(int row, int columns, int columnWidth) const
{
    int tallest = 0;
    // The upper bound stops at the last child, as the final row may be partly filled.
    for (int i = row * columns; i < std::min<int>((row + 1) * columns, static_cast<int>(m_children.size())); ++i) {
        const QWidget* child = m_children[static_cast<std::size_t>(i)];
        // A child whose height depends on its width is asked at the real column width, since its
        // size hint may assume another.
        const int h = child->hasHeightForWidth() ? child->heightForWidth(columnWidth) : child->sizeHint().height();
        tallest = std::max(tallest, h);
    }
    return tallest;
}

int VornStatusGrid::heightForWidth(int width) const
{
    const int columns = columnsFor(width);
    // Rounds up: 7 children in 3 columns take 3 rows.
    const int rows = (static_cast<int>(m_children.size()) + columns - 1) / columns;
    // Integer division may leave a few pixels unused at the right edge.
    const int columnWidth = std::max(1, (width - (columns - 1) * m_columnSpacing) / columns);
    int total = 0;
    for (int row = 0; row < rows; ++row) {
        total += rowHeight(row, columns, columnWidth) + (row > 0 ? m_rowSpacing : 0);
    }
    return total;
}

QSize VornStatusGrid::sizeHint() const
{
    const int width = static_cast<int>(std::ceil(m_minColumnWidth));
    return {width, heightForWidth(width)};
}

QSize VornStatusGrid::minimumSizeHint() const
{
    // The grid may become narrower than one minimum column; columnsFor() then still gives one, and
    // the child shrinks with it.
    return {std::min(120, static_cast<int>(m_minColumnWidth)), 0};
}

void VornStatusGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void VornStatusGrid::place()
{
    const int columns = columnsFor(width());
    const int columnWidth = std::max(1, (width() - (columns - 1) * m_columnSpacing) / columns);
    int y = 0;
    for (int row = 0; row * columns < static_cast<int>(m_children.size()); ++row) {
        const int h = rowHeight(row, columns, columnWidth);
        for (int column = 0; column < columns; ++column) {
            const int index = row * columns + column;
            if (index >= static_cast<int>(m_children.size())) {
                break;
            }
            // Every child gets the full row height, so cells in a row end level.
            m_children[static_cast<std::size_t>(index)]->setGeometry(column * (columnWidth + m_columnSpacing), y,
                                                                     columnWidth, h);
        }
        y += h + m_rowSpacing;
    }
}
