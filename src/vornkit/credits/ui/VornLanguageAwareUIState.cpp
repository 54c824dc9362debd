/*
 * Turns each language-change notification into one step of the revision counter followed by the
 * change handler, run through the dispatcher when one was given.
 */
#include "vornkit/credits/ui/VornLanguageAwareUIState.h"

#include <string>

#include "vornkit/language/VornLanguage.h"

VornLanguageAwareUIState::VornLanguageAwareUIState(Dispatcher dispatcher, VornNotificationCenter& center)
    : m_center(&center), m_self(std::make_shared<VornLanguageAwareUIState*>(this))
{
    std::weak_ptr<VornLanguageAwareUIState*> weak = m_self;
    // Shared with the handler, so the dispatcher lives as long as any copy of that handler does.
    auto dispatch = std::make_shared<Dispatcher>(std::move(dispatcher));
    m_observer = center.addObserver(std::string(vornLanguageDidChange), [weak, dispatch](const VornNotification&) {
        auto task = [weak] {
            if (const auto self = weak.lock()) {
                (*self)->raiseRevision();
            }
        };
        if (*dispatch) {
            (*dispatch)(std::move(task));
        } else {
            task();
        }
    });
}

VornLanguageAwareUIState::~VornLanguageAwareUIState()
{
    if (m_observer.isValid()) {
        m_center->removeObserver(m_observer);
    }
}

void VornLanguageAwareUIState::raiseRevision()
{
    // The counter rises first, so a view that reads it from the handler gets the new value.
    m_languageRevision.fetch_add(1);
    if (m_onChanged) {
        m_onChanged();
    }
}
