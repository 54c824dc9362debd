#pragma once

#include "vornkit/core/VornSystemClock.h"
#include "vornkit/core/VornRandomSource.h"

// The real clock and generator, for tests whose outcome depends on neither the time nor the random draws.
inline const VornClock& systemClock()
{
    return VornSystemClock::shared();
}

inline VornRandomSource& systemRandom()
{
    return VornSystemRandomSource::shared();
}
