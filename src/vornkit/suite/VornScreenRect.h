#pragma once

#include "vornkit/json/VornJson.h"

// A rectangle on screen. Decoding keeps a negative size; `make` turns it into 0.
struct VornScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    [[nodiscard]] static VornScreenRect make(double x, double y, double width, double height);
    bool operator==(const VornScreenRect&) const = default;
    [[nodiscard]] VornJson::Json toJson() const;
    [[nodiscard]] static VornScreenRect fromJson(const VornJson::Json& value);
};
