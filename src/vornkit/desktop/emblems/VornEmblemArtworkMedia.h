#pragma once

#include "vornkit/desktop/emblems/VornEmblemTone.h"

class QPainter;

// Glyphs of the media apps (catalogue positions 27 to 42, except the player at 30, which the renderer draws).
// The renderer calls each one for its own identity.
namespace VornEmblemArtworkMedia {

void drawVornSnap(QPainter& painter, const VornEmblemTone& tone);
void drawVornTune(QPainter& painter, const VornEmblemTone& tone);
void drawVornCast(QPainter& painter, const VornEmblemTone& tone);
void drawVornPhoto(QPainter& painter, const VornEmblemTone& tone);
void drawVornCrop(QPainter& painter, const VornEmblemTone& tone);
void drawVornScript(QPainter& painter, const VornEmblemTone& tone);
void drawVornRecord(QPainter& painter, const VornEmblemTone& tone);
void drawVornMic(QPainter& painter, const VornEmblemTone& tone);
// Drawn the same in every tone style.
void drawVornColor(QPainter& painter, const VornEmblemTone& tone);
// Drawn the same in every tone style.
void drawVornPixel(QPainter& painter, const VornEmblemTone& tone);
void drawRadiola(QPainter& painter, const VornEmblemTone& tone);
void drawVornMovie(QPainter& painter, const VornEmblemTone& tone);
void drawVornGif(QPainter& painter, const VornEmblemTone& tone);
void drawVornFont(QPainter& painter, const VornEmblemTone& tone);
void drawVornLens(QPainter& painter, const VornEmblemTone& tone);

} // namespace VornEmblemArtworkMedia
