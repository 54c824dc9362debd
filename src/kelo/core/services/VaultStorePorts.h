#pragma once

#include "vornkit/core/VornClock.h"
#include "vornkit/core/VornRandomSource.h"

// What the vault store reaches outside the file system: the clock that stamps backups and the source of salts
// and nonces, both given by whoever builds the store. The fingerprint unlock item is not the store's: see
// VaultBiometricUnlock.
struct VaultStorePorts {
    const VornClock& clock;
    VornRandomSource& random;
};
