#include "vornkit/desktop/design/VornGlassInputField.h"

#include <algorithm>

#include <QLineEdit>
#include <QPalette>

#include "vornkit/desktop/design/VornGlassTokens.h"

namespace {

QString rgba(const QColor& colour)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF(), 0, 'f', 3);
}

} // namespace

void vornGlassInputField(QLineEdit* field, double cornerRadius, double horizontalPadding, double verticalPadding)
{
    // The border takes one pixel of each padding, so the text starts exactly at the padding.
    field->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; border: 1px solid %2; border-radius: %3px; "
                                        "padding: %4px %5px; color: %6; font-size: %7pt; }")
                             .arg(rgba(VornGlassTokens::surface2()), rgba(VornGlassTokens::borderSubtle()))
                             .arg(cornerRadius)
                             .arg(std::max(0.0, verticalPadding - 1))
                             .arg(std::max(0.0, horizontalPadding - 1))
                             .arg(rgba(VornGlassTokens::textPrimary()))
                             .arg(12.5 * VornGlassTokens::qtPointsPerDesignPoint));
    QPalette colours = field->palette();
    colours.setColor(QPalette::PlaceholderText, VornGlassTokens::textMuted());
    field->setPalette(colours);
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
}
