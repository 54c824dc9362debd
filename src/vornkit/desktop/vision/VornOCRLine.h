#pragma once

#include <string>

#include <QRectF>

// One recognised line: its best reading, where it lies (normalised to the image, 0 to 1 on both axes, origin at
// the lower left) and the recogniser's confidence in the reading (0 to 1).
struct VornOCRLine {
    std::string text;
    QRectF boundingBox;
    float confidence = 0;

    bool operator==(const VornOCRLine&) const = default;
};
