#pragma once

#include <QPainterPath>

#include "vornkit/desktop/emblems/VornEmblemTone.h"

class QPainter;

// Three shapes that several emblems share, drawn at fixed canvas coordinates; each leaves the painter's state as
// it found it.
namespace VornFlatDraw {

// A screen on a foot: a translucent face with a full-strength outline, and a short bar below.
void displayFrame(QPainter& painter, const VornEmblemTone& tone);
// A page with its top-right corner folded over; in white glass the fold is a partial cut-out.
void foldedSheet(QPainter& painter, const VornEmblemTone& tone);
// A shield split down the middle by a 2.6-unit gap: the left half full strength, the right half at 0.46.
void splitShield(QPainter& painter, const VornEmblemTone& tone);

// Shared outline of the full (unsplit) shield.
[[nodiscard]] QPainterPath shieldOutline();

} // namespace VornFlatDraw
