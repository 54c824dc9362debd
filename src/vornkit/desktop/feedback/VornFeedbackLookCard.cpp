/*
 * Sets the spacing on the glass card's own content layout and hands out that same layout as the
 * column to fill.
 */
#include "vornkit/desktop/feedback/VornFeedbackLookCard.h"

#include <QBoxLayout>

namespace VornFeedbackLook {

Card::Card(int padding, int cornerRadius, int spacing, QWidget* parent) : VornGlassCard(padding, cornerRadius, parent)
{
    contentLayout()->setSpacing(spacing);
}

QBoxLayout* Card::column() const noexcept
{
    return contentLayout();
}

} // namespace VornFeedbackLook
