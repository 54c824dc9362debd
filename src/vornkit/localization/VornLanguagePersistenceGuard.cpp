/*
 * Keeps one nesting depth for the whole process, with a mutex around each read and change so that
 * threads can share it.
 */
#include "vornkit/localization/VornLanguagePersistenceGuard.h"

// The local static is initialized once, even when several threads arrive together.
VornLanguagePersistenceGuard& VornLanguagePersistenceGuard::shared()
{
    static VornLanguagePersistenceGuard guard;
    return guard;
}

std::int64_t VornLanguagePersistenceGuard::suppressDepth() const
{
    const std::lock_guard lock(m_lock);
    return m_suppressDepth;
}

void VornLanguagePersistenceGuard::raise()
{
    const std::lock_guard lock(m_lock);
    ++m_suppressDepth;
}

void VornLanguagePersistenceGuard::lower()
{
    const std::lock_guard lock(m_lock);
    if (m_suppressDepth > 0) {
        --m_suppressDepth;
    }
}
