/*
 * Holds one process-wide identity, built with the default values on first use; one mutex guards
 * both copying it out and replacing it, so a reader gets a whole identity.
 */
#include "vornkit/core/VornApplicationIdentity.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& installedIdentityLock()
{
    static std::mutex lock;
    return lock;
}

VornApplicationIdentity& installedIdentity()
{
    static VornApplicationIdentity identity;
    return identity;
}

} // namespace

VornApplicationIdentity VornApplicationIdentity::current()
{
    const std::lock_guard lock(installedIdentityLock());
    return installedIdentity();
}

void VornApplicationIdentity::install(VornApplicationIdentity identity)
{
    const std::lock_guard lock(installedIdentityLock());
    installedIdentity() = std::move(identity);
}
