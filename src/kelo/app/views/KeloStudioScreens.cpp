/*
 * Returns a value-initialised KeloStudioScreens; nothing is filled in here.
 */
#include "kelo/app/views/KeloStudioScreens.h"

KeloStudioScreens keloStudioScreens()
{
    return {};
}
