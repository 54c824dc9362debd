#include "kelo/core/services/BundleEnvironment.h"

#include "kelo/core/services/SSHAndEnvError.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace BundleEnvironment {

VornEnvironmentOverlay overlay(std::span<const EnvEntry> entries)
{
    VornEnvironmentOverlay variables;
    for (const EnvEntry& entry : entries) {
        if (VornUnicodeText::isBlank(entry.key)) {
            continue;
        }
        // Cut or split by the C environment, such an entry would hand the child a different variable than the
        // one the user sees.
        if (!VornChildEnvironment::isValidName(entry.key) || entry.value.find('\0') != std::string::npos) {
            throw SSHAndEnvError::invalidEnvironmentEntry(entry.key);
        }
        variables.set(entry.key, entry.value);
    }
    return variables;
}

} // namespace BundleEnvironment
