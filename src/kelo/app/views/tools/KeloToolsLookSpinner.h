#pragma once

#include <QColor>

#include "vornkit/desktop/design/VornArcSpinner.h"

namespace KeloToolsLook {

// A small spinning arc: a busy sign in front of a button text or a line.
class Spinner : public VornArcSpinner {
public:
    Spinner(int size, const QColor& colour, QWidget* parent = nullptr) : VornArcSpinner(size, colour, 2, 1.5, parent)
    {
    }
};

} // namespace KeloToolsLook
