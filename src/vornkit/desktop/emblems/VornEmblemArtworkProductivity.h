#pragma once

#include "vornkit/desktop/emblems/VornAppIdentity.h"
#include "vornkit/desktop/emblems/VornEmblemTone.h"

class QPainter;

// Glyphs of the productivity apps (catalogue positions 0 to 26): pages, sheets, boards and lists.
namespace VornEmblemArtworkProductivity {

// Draws the glyph and returns true for the 27 productivity identities; anything else is left undrawn (false).
bool draw(VornAppIdentity identity, QPainter& painter, const VornEmblemTone& tone);

} // namespace VornEmblemArtworkProductivity
