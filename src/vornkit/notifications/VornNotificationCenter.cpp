/*
 * Keeps registrations in one list under a mutex and hands each posted notification to the matching
 * observers. New registrations go to the end, so list order is call order. Posting works from a
 * snapshot of shared observer pointers, which keeps an observer alive through its call even if its
 * registration is removed meanwhile.
 */
#include "vornkit/notifications/VornNotificationCenter.h"

#include <algorithm>
#include <memory>
#include <utility>

VornNotificationCenter& VornNotificationCenter::defaultCenter()
{
    static VornNotificationCenter center;
    return center;
}

VornNotificationCenter::Token VornNotificationCenter::addObserver(std::string name, Observer observer)
{
    auto shared = std::make_shared<const Observer>(std::move(observer));
    const std::lock_guard lock(m_lock);
    // Ids start at 1 and only grow, so a default token with id 0 matches no registration.
    const std::uint64_t id = m_nextId++;
    m_registrations.push_back(Registration {id, std::move(name), std::move(shared)});
    return Token(id);
}

void VornNotificationCenter::removeObserver(Token token)
{
    const std::lock_guard lock(m_lock);
    std::erase_if(m_registrations, [&](const Registration& r) { return r.id == token.m_id; });
}

void VornNotificationCenter::post(const VornNotification& notification) const
{
    // Copy the matching observers first: calling them under the lock would deadlock an observer that posts or
    // changes the registrations, and hold up every other thread meanwhile.
    std::vector<std::shared_ptr<const Observer>> targets;
    {
        const std::lock_guard lock(m_lock);
        for (const Registration& registration : m_registrations) {
            if (registration.name.empty() || registration.name == notification.name) {
                targets.push_back(registration.observer);
            }
        }
    }
    for (const auto& observer : targets) {
        // Calling an empty std::function would throw and cut off the observers after it.
        if (*observer) {
            (*observer)(notification);
        }
    }
}

void VornNotificationCenter::post(std::string_view name, std::any object) const
{
    post(VornNotification {std::string(name), std::move(object)});
}
