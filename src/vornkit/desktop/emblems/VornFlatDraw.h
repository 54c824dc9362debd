#pragma once

#include <QPainterPath>

#include "vornkit/desktop/emblems/VornEmblemTone.h"

class QPainter;

// Three shapes that several emblems share, drawn at fixed canvas coordinates; each leaves the painter's state as
// it found it.
namespace VornFlatDraw {

// A screen on a foot: a translucent face with a full-strength outline, and a short bar below. The outline's
// stroke reaches from 19.5 to 80.5 across.
void displayFrame(QPainter& painter, const VornEmblemTone& tone);
// The scale about the canvas centre that brings a glyph built on displayFrame within the square from 20 to 80.
inline constexpr double displayFrameFit = 60.0 / 61.0;
// A page with its top-right corner folded over; in white glass the fold is a partial cut-out.
void foldedSheet(QPainter& painter, const VornEmblemTone& tone);
// A shield split down the middle by a 2.6-unit gap: the left half full strength, the right half at 0.46.
void splitShield(QPainter& painter, const VornEmblemTone& tone);

// Shared outline of the full (unsplit) shield.
[[nodiscard]] QPainterPath shieldOutline();

} // namespace VornFlatDraw
