/*
 * Builds the program's identity record for the framework, reusing the name and password variable
 * constants of VaultStore and BundleEnvironment so that these stay in step.
 */
#include "kelo/core/services/KeloApplicationIdentity.h"

#include "kelo/core/services/BundleEnvironment.h"
#include "kelo/core/services/VaultStore.h"

namespace KeloApplicationIdentity {

VornApplicationIdentity value()
{
    return VornApplicationIdentity{
        .name = std::string(VaultStore::applicationName),
        .defaultsDomain = "com.zarquelon.vornkelo",
        .resourceFolder = "vornkelo",
        .secretVariableNames = {std::string(BundleEnvironment::masterPasswordVariable)},
    };
}

// Builds a fresh record on each call; value() alone installs nothing.
void install() { VornApplicationIdentity::install(value()); }

} // namespace KeloApplicationIdentity
