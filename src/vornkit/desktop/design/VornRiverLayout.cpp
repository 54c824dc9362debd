/*
 * Flows items into rows, with the arithmetic kept in two static functions that know nothing of
 * widgets. The size queries run measure over the visible items' size hints, while setGeometry runs
 * place over the same hints and moves the items to the resulting frames. Both functions walk the
 * sizes in the same order and break rows by the same rule apart from a small tolerance, so a
 * change to one has to be made in the other or the reported height stops matching the rows.
 */
#include "vornkit/desktop/design/VornRiverLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QWidget>

VornRiverLayout::VornRiverLayout(QWidget* parent, double spacing, double lineSpacing)
    : QLayout(parent)
    , m_spacing(spacing)
    , m_lineSpacing(lineSpacing)
{
    // Rows sit flush with their container; the container decides the padding.
    setContentsMargins(0, 0, 0, 0);
}

// The items have to go here, as the base destructor can no longer reach this class's takeAt.
// Deleting a widget's item leaves the widget itself alone.
VornRiverLayout::~VornRiverLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

// With widths 50, 50, 50, heights 20, both spacings 8 and 110 available, the second item ends at
// 108 and fits. The third would end at 166 and starts a new row, so the height is 20 + 8 + 20 =
// 48.
QSizeF VornRiverLayout::measure(std::span<const QSizeF> sizes, std::optional<double> availableWidth, double spacing,
                                double lineSpacing)
{
    const double available = availableWidth.value_or(std::numeric_limits<double>::infinity());
    double x = 0;
    double rowHeight = 0;
    double finishedHeight = 0;
    double widestRow = 0;
    for (const QSizeF& size : sizes) {
        // An item at the start of a row is never wrapped, so one that is too wide does not leave
        // an empty row above it.
        if (x > 0 && x + size.width() > available) {
            finishedHeight += rowHeight + lineSpacing;
            rowHeight = 0;
            x = 0;
        }
        widestRow = std::max(widestRow, x + size.width());
        x += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    // A bounded measure reports the width it was offered, even if an item is wider; only an
    // unbounded one reports the width really used.
    const double width = std::isfinite(available) ? available : widestRow;
    return {width, finishedHeight + rowHeight};
}

std::vector<QRectF> VornRiverLayout::place(std::span<const QSizeF> sizes, const QRectF& bounds, double spacing,
                                           double lineSpacing)
{
    std::vector<QRectF> frames;
    frames.reserve(sizes.size());
    double x = bounds.left();
    double y = bounds.top();
    double rowHeight = 0;
    for (const QSizeF& size : sizes) {
        // In bounds ending at 110, an item ending at 110.4 stays on its row and one ending at
        // 110.6 wraps.
        if (x > bounds.left() && x + size.width() > bounds.right() + placementTolerance) {
            y += lineSpacing + rowHeight;
            x = bounds.left();
            rowHeight = 0;
        }
        frames.emplace_back(QPointF(x, y), size);
        x += spacing + size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
    return frames;
}

void VornRiverLayout::setItemSpacing(double spacing)
{
    m_spacing = spacing;
    invalidate();
}

void VornRiverLayout::setLineSpacing(double lineSpacing)
{
    m_lineSpacing = lineSpacing;
    invalidate();
}

void VornRiverLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

int VornRiverLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem* VornRiverLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index past the end is a
    // normal call.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* VornRiverLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // Ownership of the item passes to the caller.
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations VornRiverLayout::expandingDirections() const
{
    return {};
}

bool VornRiverLayout::hasHeightForWidth() const
{
    // The number of rows depends on the width, so a parent has to ask heightForWidth instead of
    // relying on the size hint's height.
    return true;
}

std::vector<QSizeF> VornRiverLayout::visibleSizes() const
{
    // Hidden widgets take no room, as in Qt's own layouts.
    std::vector<QSizeF> sizes;
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            sizes.emplace_back(item->sizeHint());
    }
    return sizes;
}

QMarginsF VornRiverLayout::marginsF() const
{
    return QMarginsF(contentsMargins());
}

int VornRiverLayout::heightForWidth(int width) const
{
    const QMarginsF margins = marginsF();
    const std::vector<QSizeF> sizes = visibleSizes();
    const QSizeF size = measure(sizes, width - margins.left() - margins.right(), m_spacing, m_lineSpacing);
    // Rounded up so that a fractional height does not cut into the last row.
    return static_cast<int>(std::ceil(size.height() + margins.top() + margins.bottom()));
}

QSize VornRiverLayout::sizeHint() const
{
    const QMarginsF margins = marginsF();
    const std::vector<QSizeF> sizes = visibleSizes();
    // No width limit puts everything on one row, which makes the hint as wide as all visible items
    // together.
    const QSizeF size = measure(sizes, std::nullopt, m_spacing, m_lineSpacing);
    return {static_cast<int>(std::ceil(size.width() + margins.left() + margins.right())),
            static_cast<int>(std::ceil(size.height() + margins.top() + margins.bottom()))};
}

QSize VornRiverLayout::minimumSize() const
{
    // Narrowest useful width: the widest single item, every item on a row of its own.
    double widest = 0;
    for (const QSizeF& size : visibleSizes())
        widest = std::max(widest, size.width());
    const QMarginsF margins = marginsF();
    const int width = static_cast<int>(std::ceil(widest + margins.left() + margins.right()));
    // Narrow items can still share a row at this width: with 100, 40 and 40 at spacing 8, the last
    // two need only 88.
    return {width, heightForWidth(width)};
}

void VornRiverLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRectF bounds = QRectF(rect).marginsRemoved(marginsF());
    std::vector<QLayoutItem*> visible;
    std::vector<QSizeF> sizes;
    for (QLayoutItem* item : m_items) {
        // The same filter as in visibleSizes; if they differed, the measured height would be for
        // another set of items. Both vectors grow together, so frames[i] belongs to visible[i].
        if (!item->isEmpty()) {
            visible.push_back(item);
            sizes.emplace_back(item->sizeHint());
        }
    }
    const std::vector<QRectF> frames = place(sizes, bounds, m_spacing, m_lineSpacing);
    for (std::size_t i = 0; i < visible.size(); ++i)
        visible[i]->setGeometry(frames[i].toRect());
}
