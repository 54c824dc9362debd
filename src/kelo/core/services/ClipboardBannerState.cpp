/*
 * Holds the banner's values and calls the observers synchronously, in order of registration, after
 * each assignment.
 */
#include "kelo/core/services/ClipboardBannerState.h"

#include <algorithm>

std::size_t ClipboardBannerState::addObserver(Observer observer)
{
    // Removal does not free a number for reuse, so a stale token cannot remove a later observer.
    const std::size_t token = m_nextToken++;
    m_observers.emplace_back(token, std::move(observer));
    return token;
}

void ClipboardBannerState::removeObserver(std::size_t token)
{
    std::erase_if(m_observers, [token](const auto& entry) { return entry.first == token; });
}

void ClipboardBannerState::setRemainingSeconds(std::optional<int> seconds)
{
    // Stored before notify, so an observer that reads it back gets the new value.
    m_remainingSeconds = seconds;
    notify(Field::remainingSeconds);
}

void ClipboardBannerState::setLabel(std::optional<std::string> label)
{
    m_label = std::move(label);
    notify(Field::label);
}

void ClipboardBannerState::notify(Field field)
{
    // A copy, so an observer may remove itself while being told.
    const auto observers = m_observers;
    // An observer removed during this loop is still called if its turn is yet to come.
    for (const auto& [token, observer] : observers) {
        if (observer) {
            observer(field);
        }
    }
}
