/*
 * Passes padding and the default corner radius to the glass card, then spaces its column.
 */
#include "kelo/app/views/tools/KeloToolsLookCard.h"

#include <QVBoxLayout>

namespace KeloToolsLook {

Card::Card(double padding, int spacing, QWidget* parent) : VornGlassCard(padding, defaultCornerRadius, parent)
{
    contentLayout()->setSpacing(spacing);
}

} // namespace KeloToolsLook
