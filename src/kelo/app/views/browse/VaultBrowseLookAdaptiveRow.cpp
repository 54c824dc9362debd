/*
 * Arranges two widgets by hand, beside each other or stacked, with fitsSideBySide() as the single
 * test for which. The height calculation and arrange() both use that test, the same trailing width
 * and adaptivePartHeight(), so the height reported to the parent matches the placement; a change
 * to one must be made in the other. Resizes and layout requests from the parts both lead to
 * arrange().
 */
#include "kelo/app/views/browse/VaultBrowseLookAdaptiveRow.h"

#include <algorithm>

#include <QEvent>
#include <QResizeEvent>

namespace VaultBrowseLook {

AdaptiveRow::AdaptiveRow(QWidget* leading, QWidget* trailing, int spacing, QWidget* parent, int leadingRoom)
    : QWidget(parent)
    , m_leading(leading)
    , m_trailing(trailing)
    , m_spacing(spacing)
    , m_leadingRoom(leadingRoom)
{
    // Reparenting gives the row ownership of both parts. Neither may be null.
    leading->setParent(this);
    trailing->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

namespace {

// A part may report -1 for its height at a width, and then its size hint decides. A real answer is
// still raised to the part's minimum height.
int adaptivePartHeight(const QWidget* part, int width)
{
    const int forWidth = part->hasHeightForWidth() ? part->heightForWidth(width) : -1;
    return forWidth >= 0 ? std::max(forWidth, part->minimumSizeHint().height()) : part->sizeHint().height();
}

} // namespace

// With a leading minimum of 120, no leading room, spacing 14 and a trailing hint of 200, the row
// needs 334: it stacks at 333. A leading room of 160 raises the limit to 374.
bool AdaptiveRow::fitsSideBySide(int width) const
{
    return std::max(m_leading->minimumSizeHint().width(), m_leadingRoom) + m_spacing + m_trailing->sizeHint().width() <=
           width;
}

QSize AdaptiveRow::sizeHint() const
{
    const QSize leading = m_leading->sizeHint();
    const QSize trailing = m_trailing->sizeHint();
    return {leading.width() + m_spacing + trailing.width(), std::max(leading.height(), trailing.height())};
}

// Describes the stacked form, the narrowest one: parts of 120 by 20 and 200 by 30 with spacing 14
// give 200 by 64.
QSize AdaptiveRow::minimumSizeHint() const
{
    const QSize leading = m_leading->minimumSizeHint();
    const QSize trailing = m_trailing->sizeHint();
    return {std::max(leading.width(), trailing.width()), leading.height() + m_spacing + trailing.height()};
}

int AdaptiveRow::heightForWidth(int width) const
{
    const int trailingWidth = std::min(width, m_trailing->sizeHint().width());
    if (fitsSideBySide(width)) {
        return std::max(adaptivePartHeight(m_leading, width - m_spacing - trailingWidth),
                        adaptivePartHeight(m_trailing, trailingWidth));
    }
    return adaptivePartHeight(m_leading, width) + m_spacing + adaptivePartHeight(m_trailing, trailingWidth);
}

bool AdaptiveRow::event(QEvent* event)
{
    // The row has no QLayout to answer this event, so without this branch a part whose size hint
    // changed would keep its old geometry.
    if (event->type() == QEvent::LayoutRequest) {
        // A part changed its size: place both again and let the parent ask for the new height.
        arrange(!fitsSideBySide(width()));
        updateGeometry();
        return true;
    }
    return QWidget::event(event);
}

void AdaptiveRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(!fitsSideBySide(width()));
}

void AdaptiveRow::arrange(bool stacked)
{
    // Placed by hand rather than by a layout: the height then depends on the width alone, never on the last
    // arrangement, so a parent asking for it always gets the same answer.
    m_stacked = stacked;
    const int width = this->width();
    const int trailingWidth = std::min(width, m_trailing->sizeHint().width());
    if (stacked) {
        const int leadingHeight = adaptivePartHeight(m_leading, width);
        m_leading->setGeometry(0, 0, width, leadingHeight);
        m_trailing->setGeometry(0, leadingHeight + m_spacing, trailingWidth, adaptivePartHeight(m_trailing, trailingWidth));
        return;
    }
    const int leadingWidth = width - m_spacing - trailingWidth;
    const int leadingHeight = adaptivePartHeight(m_leading, leadingWidth);
    const int trailingHeight = adaptivePartHeight(m_trailing, trailingWidth);
    const int rowHeight = height();
    // Each part is centred vertically: a height of 20 in a row of 40 starts at 10. A part taller
    // than the row starts at 0, so its top stays visible.
    m_leading->setGeometry(0, std::max(0, (rowHeight - leadingHeight) / 2), leadingWidth, leadingHeight);
    m_trailing->setGeometry(width - trailingWidth, std::max(0, (rowHeight - trailingHeight) / 2), trailingWidth,
                            trailingHeight);
}

} // namespace VaultBrowseLook
