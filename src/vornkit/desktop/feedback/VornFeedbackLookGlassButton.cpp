/*
 * Escapes the label before the base button receives it, then sets the active state, the hand
 * cursor and the text size, keeping the rest of the font.
 */
#include "vornkit/desktop/feedback/VornFeedbackLookGlassButton.h"

#include "vornkit/desktop/feedback/VornFeedbackLook.h"

namespace VornFeedbackLook {

GlassButton::GlassButton(const QString& text, bool isActive, QWidget* parent, double points)
    : VornGlassButton(buttonText(text), parent)
{
    setActive(isActive);
    setCursor(Qt::PointingHandCursor);
    QFont font = this->font();
    font.setPointSizeF(points);
    setFont(font);
}

} // namespace VornFeedbackLook
