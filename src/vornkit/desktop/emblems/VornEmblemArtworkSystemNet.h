#pragma once

#include "vornkit/desktop/emblems/VornAppIdentity.h"
#include "vornkit/desktop/emblems/VornEmblemTone.h"

class QPainter;

// Glyphs of the system and network apps (catalogue positions 43 to 75), this application's own among them.
namespace VornEmblemArtworkSystemNet {

// Draws the glyph and returns true for the 33 system and network identities; anything else is left undrawn.
bool draw(VornAppIdentity identity, QPainter& painter, const VornEmblemTone& tone);

} // namespace VornEmblemArtworkSystemNet
