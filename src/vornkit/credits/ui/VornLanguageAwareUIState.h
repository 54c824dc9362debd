#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "vornkit/notifications/VornNotificationCenter.h"

// Base of the settings views' UI-state objects: counts interface-language changes so that a view owning one
// redraws its texts in the new language. The language notification may come from any thread; the revision is
// raised later, inside a task handed to `dispatcher` (the UI thread's queue in the views), never during the
// post. A task that runs after the object is gone does nothing.
class VornLanguageAwareUIState {
public:
    // Runs a task later on the thread that owns the views.
    using Dispatcher = std::function<void(std::function<void()>)>;
    using ChangeHandler = std::function<void()>;

    // Without a dispatcher the task runs at once on the posting thread.
    explicit VornLanguageAwareUIState(Dispatcher dispatcher = {},
                                      VornNotificationCenter& center = VornNotificationCenter::defaultCenter());
    virtual ~VornLanguageAwareUIState();
    VornLanguageAwareUIState(const VornLanguageAwareUIState&) = delete;
    VornLanguageAwareUIState& operator=(const VornLanguageAwareUIState&) = delete;

    // Only its change matters: it grows by one per language change.
    [[nodiscard]] std::int64_t languageRevision() const noexcept { return m_languageRevision.load(); }
    // Called (on the dispatcher's thread) after the revision rose; views redraw from here.
    void setOnLanguageRevisionChanged(ChangeHandler handler) { m_onChanged = std::move(handler); }

private:
    void raiseRevision();

    std::atomic<std::int64_t> m_languageRevision{0};
    ChangeHandler m_onChanged;
    VornNotificationCenter* m_center;
    VornNotificationCenter::Token m_observer;
    // The handler holds only a weak reference to this, so a late notification finds the object gone.
    std::shared_ptr<VornLanguageAwareUIState*> m_self;
};
