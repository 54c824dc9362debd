#pragma once

#include <QString>

#include "vornkit/desktop/design/VornGlassButton.h"

namespace VornFeedbackLook {

// The suite's glass button with its label at a given text size.
class GlassButton : public VornGlassButton {
public:
    GlassButton(const QString& text, bool isActive, QWidget* parent = nullptr,
                double points = VornGlassButton::fontPointSize);
};

} // namespace VornFeedbackLook
