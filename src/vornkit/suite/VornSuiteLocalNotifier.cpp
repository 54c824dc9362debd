/*
 * Keeps handlers by token and, on a post, copies the matching ones under the lock but calls them
 * after releasing it, so a handler may itself post, observe or remove without deadlock.
 */
#include "vornkit/suite/VornSuiteLocalNotifier.h"

#include <vector>

bool VornSuiteLocalNotifier::post(const std::string& member, const std::string& argument)
{
    std::vector<Handler> handlers;
    {
        std::lock_guard lock(m_lock);
        // Tokens only rise and the map is sorted by them, so handlers run in order of
        // registration.
        for (const auto& [token, entry] : m_entries) {
            if (entry.member == member) {
                handlers.push_back(entry.handler);
            }
        }
    }
    for (const Handler& handler : handlers) {
        handler(argument);
    }
    return true;
}

VornSuiteNotifier::Token VornSuiteLocalNotifier::observe(const std::string& member, Handler handler)
{
    std::lock_guard lock(m_lock);
    const Token token = m_next++;
    m_entries.emplace(token, Entry {member, std::move(handler)});
    return token;
}

void VornSuiteLocalNotifier::removeObserver(Token token)
{
    std::lock_guard lock(m_lock);
    m_entries.erase(token);
}
