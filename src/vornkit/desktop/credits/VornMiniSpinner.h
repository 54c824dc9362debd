#pragma once

#include "vornkit/desktop/design/VornArcSpinner.h"

// A small turning arc shown while a request runs.
class VornMiniSpinner : public VornArcSpinner {
public:
    explicit VornMiniSpinner(QWidget* parent = nullptr);
};
