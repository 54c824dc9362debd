#pragma once

#include <string>
#include <vector>

#include "vornkit/desktop/vision/VornOCRLine.h"

// The lines of one recognition, in the order the recogniser reported them.
struct VornOCRResult {
    std::vector<VornOCRLine> lines;

    // The lines' texts joined by line feeds, without a trailing one; empty for no lines.
    [[nodiscard]] std::string fullText() const;

    bool operator==(const VornOCRResult&) const = default;
};
