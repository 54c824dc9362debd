/*
 * Derives the pressed and disabled shades from the one accent colour and puts all three into a
 * style sheet.
 */
#include "vornkit/desktop/feedback/VornFeedbackLookProminentButton.h"

#include "vornkit/desktop/feedback/VornFeedbackLook.h"

namespace VornFeedbackLook {

ProminentButton::ProminentButton(const QString& text, const QColor& accent, QWidget* parent)
    : QPushButton(buttonText(text), parent)
{
    setCursor(Qt::PointingHandCursor);
    // A factor of 125 divides the colour's brightness by 1.25, so a value of 200 becomes 160.
    QColor pressed = accent.darker(125);
    QColor disabled = accent;
    disabled.setAlphaF(0.45F);
    // Placeholders are matched by number, not by position, so %4 may stand before %2.
    setStyleSheet(QStringLiteral("QPushButton { color: rgba(0, 0, 0, 0.9); background: %1; border: none;"
                                 " border-radius: 7px; padding: 7px 14px; font-size: %4pt; font-weight: 600; }"
                                 "QPushButton:pressed { background: %2; }"
                                 "QPushButton:disabled { background: %3; }")
                      .arg(css(accent), css(pressed), css(disabled), QString::number(callout)));
}

} // namespace VornFeedbackLook
