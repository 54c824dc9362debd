#pragma once

#include <QColor>

class QPainter;

// How one emblem shape is painted: in a colour, or as a cut-out that erases a share (the strength, 0 to 1) of
// what the emblem has already drawn beneath it. A paint is only ever applied inside a saved painter state, so the
// erasing composition mode never outlives its shape.
struct VornFlatPaint {
    enum class Kind { color, cutout };

    Kind kind = Kind::color;
    QColor color;
    double strength = 0;

    [[nodiscard]] static VornFlatPaint solid(const QColor& color) { return {Kind::color, color, 0}; }
    [[nodiscard]] static VornFlatPaint cutout(double strength) { return {Kind::cutout, QColor(), strength}; }

    // Sets the painter up to fill with this paint: the colour as brush, or destination-out with black at the
    // strength's alpha. No pen.
    void applyAsFill(QPainter& painter) const;
    // The same as a stroke of the given width with round caps and joins. No brush.
    void applyAsStroke(QPainter& painter, double width) const;

    bool operator==(const VornFlatPaint& other) const
    {
        return kind == other.kind && color == other.color && strength == other.strength;
    }
};
