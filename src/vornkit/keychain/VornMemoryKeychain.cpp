/*
 * Keeps secrets in a map under their (service, account) pair. Each operation holds the one mutex
 * from start to end, so a replacement in save is never seen half done by another thread. Save and
 * remove wipe an old secret before erasing its entry.
 */
#include "vornkit/keychain/VornMemoryKeychain.h"

#include "vornkit/core/VornSecureBuffer.h"

namespace {

void wipe(std::string& text)
{
    vornSecureWipe(text.data(), text.size());
}

} // namespace

void VornMemoryKeychain::save(std::string_view secret, std::string_view service, std::string_view account)
{
    std::lock_guard lock(m_mutex);
    auto key = std::make_pair(std::string(service), std::string(account));
    if (auto it = m_items.find(key); it != m_items.end()) {
        // Wiped while the entry still owns the bytes; erasing alone would release the memory with
        // the secret still in it.
        wipe(it->second);
        m_items.erase(it);
    }
    // emplace leaves an existing key's value as it is, so without the erase above a second save
    // would keep the old secret.
    m_items.emplace(std::move(key), std::string(secret));
}

std::optional<VornSecureBuffer> VornMemoryKeychain::load(std::string_view service, std::string_view account)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_items.find({std::string(service), std::string(account)});
    if (it == m_items.end()) {
        return std::nullopt;
    }
    return VornSecureBuffer(std::string_view(it->second));
}

void VornMemoryKeychain::remove(std::string_view service, std::string_view account) noexcept
{
    std::lock_guard lock(m_mutex);
    if (auto it = m_items.find({std::string(service), std::string(account)}); it != m_items.end()) {
        wipe(it->second);
        m_items.erase(it);
    }
}

bool VornMemoryKeychain::contains(std::string_view service, std::string_view account) noexcept
{
    std::lock_guard lock(m_mutex);
    return m_items.count({std::string(service), std::string(account)}) > 0;
}

std::size_t VornMemoryKeychain::count() const
{
    std::lock_guard lock(m_mutex);
    return m_items.size();
}
