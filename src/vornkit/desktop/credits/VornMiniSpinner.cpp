/*
 * Presets a `VornArcSpinner` for the credits views, with a translucent background behind the arc.
 */
#include "vornkit/desktop/credits/VornMiniSpinner.h"

#include "vornkit/desktop/design/VornGlassTokens.h"

VornMiniSpinner::VornMiniSpinner(QWidget* parent) : VornArcSpinner(10, VornGlassTokens::textPrimary(), 1.6, 1, parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}
