#pragma once

#include "vornkit/core/VornSystemClock.h"
#include "vornkit/core/VornRandomSource.h"

// The clock and random source every benchmark program runs with, chosen here once: the real ones.
namespace BenchSources {

inline const VornClock& clock()
{
    return VornSystemClock::shared();
}

inline VornRandomSource& random()
{
    return VornSystemRandomSource::shared();
}

} // namespace BenchSources
