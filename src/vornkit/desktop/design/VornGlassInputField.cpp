/*
 * Styles a line edit through a style sheet, then sets through the palette and widget flags what
 * the sheet leaves out.
 */
#include "vornkit/desktop/design/VornGlassInputField.h"

#include <algorithm>

#include <QLineEdit>
#include <QPalette>

#include "vornkit/desktop/design/VornGlassTokens.h"

// The field must not be null. With the default paddings of 10 and 7 the sheet gets "padding: 6px
// 9px"; a padding below 1 is held at 0 rather than turning negative.
void vornGlassInputField(QLineEdit* field, double cornerRadius, double horizontalPadding, double verticalPadding)
{
    using VornGlassTokens::css;
    // The border takes one pixel of each padding, so the text starts exactly at the padding.
    field->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; border: 1px solid %2; border-radius: %3px; "
                                        "padding: %4px %5px; color: %6; font-size: %7pt; }")
                             .arg(css(VornGlassTokens::surface2()), css(VornGlassTokens::borderSubtle()))
                             .arg(cornerRadius)
                             .arg(std::max(0.0, verticalPadding - 1))
                             .arg(std::max(0.0, horizontalPadding - 1))
                             .arg(css(VornGlassTokens::textPrimary()))
                             .arg(12.5 * VornGlassTokens::qtPointsPerDesignPoint));
    QPalette colours = field->palette();
    // The sheet sets no placeholder colour, so the palette carries it.
    colours.setColor(QPalette::PlaceholderText, VornGlassTokens::textMuted());
    field->setPalette(colours);
    field->setFrame(false);
    // Turns off the native macOS focus ring, which would be drawn around the rounded border.
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
}
