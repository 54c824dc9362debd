#include "kelo/core/services/VaultFile.h"

#include <utility>

#include "kelo/core/services/VaultStoreError.h"

VaultFile::VaultFile(Path path) : m_path(std::move(path)) {}

std::optional<VaultFileStamp> VaultFile::stamp() const
{
    const std::lock_guard lock(m_mutex);
    return m_stamp;
}

void VaultFile::remember(std::optional<VaultFileStamp> stamp)
{
    const std::lock_guard lock(m_mutex);
    m_stamp = std::move(stamp);
}

bool VaultFile::hasChangedOnDisk()
{
    const std::optional<VaultFileStamp> known = stamp();
    if (!known.has_value()) {
        return false;
    }
    // Looked at without the lock: a look at a large file reads it whole.
    std::optional<VaultFileStamp> now = known->stillDescribing(m_path);
    if (!now.has_value()) {
        return true;
    }
    if (*now != *known) {
        const std::lock_guard lock(m_mutex);
        // Only over the stamp that was compared: a save that finished meanwhile stamped what it wrote.
        if (m_stamp == known) {
            m_stamp = std::move(now);
        }
    }
    return false;
}

void VaultFile::checkUnchanged()
{
    if (hasChangedOnDisk()) {
        throw VaultStoreError::vaultChangedOnDisk(m_path);
    }
}
