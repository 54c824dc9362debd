#pragma once

#include "kelo/app/views/kit/KeloStudioScreens.h"

// Fills the makers of the settings, generator, Didezoriro and developer-studio pages and of the import and export
// sheet; the other makers are left as they are.
void addKeloToolScreens(KeloStudioScreens& screens);
