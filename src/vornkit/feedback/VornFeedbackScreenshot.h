#pragma once

#include <string>

#include "vornkit/core/VornUUID.h"

// One image attached to a submission, held whole in memory.
struct VornFeedbackScreenshot {
    VornUUID id;
    std::string filename;
    std::string mimeType;
    std::string data;

    // The byte count for display ("1.5 KB").
    [[nodiscard]] std::string formattedSize() const;

    bool operator==(const VornFeedbackScreenshot&) const = default;
};
