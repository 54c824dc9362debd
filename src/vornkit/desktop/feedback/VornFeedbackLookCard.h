#pragma once

#include "vornkit/desktop/design/VornGlassCard.h"

class QBoxLayout;

namespace VornFeedbackLook {

// A glass card whose content column has the given spacing.
class Card : public VornGlassCard {
public:
    Card(int padding, int cornerRadius, int spacing, QWidget* parent = nullptr);
    [[nodiscard]] QBoxLayout* column() const noexcept;
};

} // namespace VornFeedbackLook
