#pragma once

#include "vornkit/desktop/design/VornGlassCard.h"

namespace KeloToolsLook {

// A glass card whose content is a column with the given spacing.
class Card : public VornGlassCard {
public:
    Card(double padding, int spacing, QWidget* parent = nullptr);
    [[nodiscard]] QVBoxLayout* column() const noexcept { return contentLayout(); }
};

} // namespace KeloToolsLook
