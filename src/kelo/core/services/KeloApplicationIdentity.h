#pragma once

#include "vornkit/core/VornApplicationIdentity.h"

// VornKelo as the framework knows it. Each program's main calls install() first thing.
namespace KeloApplicationIdentity {

[[nodiscard]] VornApplicationIdentity value();
// Installs value() as the running program's identity.
void install();

} // namespace KeloApplicationIdentity
