#pragma once

#include <memory>

#include "kelo/core/crypto/VaultSessionKey.h"

class VaultPersistenceCoordinator;

// The saves of an open session, which must not land between reading the vault and replacing it, nor after it
// under the old key. When given, a password change waits for the queued saves, holds new ones while it works
// and, on success, zeroises `retiringKey` before letting them run: a save queued with the old key then fails with
// sessionKeyZeroized instead of writing the vault back under the old password. The caller re-saves its document
// with the returned key. On failure nothing is zeroised and the held saves run as they were.
struct VaultRotationPendingSaves {
    VaultPersistenceCoordinator* coordinator = nullptr;
    std::shared_ptr<VaultSessionKey> retiringKey;
};
