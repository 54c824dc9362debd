#pragma once

#include <string>
#include <vector>

#include <QRectF>

// One piece of text an engine found: its readings, best first, and where it lies (normalised, origin at the
// lower left).
struct VornTextObservation {
    struct Candidate {
        std::string text;
        float confidence = 0;
        bool operator==(const Candidate&) const = default;
    };

    QRectF boundingBox;
    std::vector<Candidate> candidates;

    bool operator==(const VornTextObservation&) const = default;
};
