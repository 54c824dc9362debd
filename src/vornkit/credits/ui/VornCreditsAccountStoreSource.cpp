/*
 * Bridges the credits account store to the views. Store actions that may wait are wrapped as tasks
 * by enqueue() and run one at a time, in call order, by run() on the worker thread, while the
 * sign-in starts, the cancel and the reads go straight to the store from the caller's thread.
 * Store changes come back through one observer registered in the constructor, which fans out to
 * the views' own observers. Two mutexes keep the halves apart: one guards the observer map, the
 * other the queue and its busy and stopping flags. The store is held by reference and must outlive
 * this object.
 */
#include "vornkit/credits/ui/VornCreditsAccountStoreSource.h"

#include <memory>
#include <vector>

VornCreditsAccountStoreSource::VornCreditsAccountStoreSource(VornCreditsAccountStore& store) : m_store(store)
{
    m_observerId = m_store.addObserver([this](const VornCreditsAccountState&) {
        // The callbacks are copied under the lock and called after it is released, so an observer
        // may add or remove observers, itself included, without deadlocking on m_observerMutex.
        std::vector<std::function<void()>> observers;
        {
            std::lock_guard lock(m_observerMutex);
            for (const auto& [id, observer] : m_observers)
                observers.push_back(observer);
        }
        for (const auto& observer : observers)
            observer();
    });
    // Started last, when the members that run() reads are already built.
    m_worker = std::thread([this] { run(); });
}

VornCreditsAccountStoreSource::~VornCreditsAccountStoreSource()
{
    {
        std::lock_guard lock(m_queueMutex);
        // Set under the queue mutex, so the worker cannot test its wait condition, miss the change
        // and then sleep through the notification.
        m_stopping = true;
        m_queue.clear();
    }
    m_queueChanged.notify_all();
    m_worker.join();
    // Comes after the join because the action under way may still change the store, and its
    // observers are told of that until the worker ends.
    m_store.removeObserver(m_observerId);
}

VornCreditsCardSnapshot VornCreditsAccountStoreSource::snapshot() const
{
    // One copy of the state feeds the fields below, so the profile, flags and warnings belong to
    // the same moment even if the worker changes the store meanwhile.
    const VornCreditsAccountState state = m_store.state();
    VornCreditsCardSnapshot snapshot;
    snapshot.isSignedIn = state.isSignedIn;
    snapshot.hasProfile = state.profile.has_value();
    if (state.profile) {
        snapshot.email = state.profile->email;
        snapshot.availableMicros = state.profile->availableMicros;
        snapshot.creditUnitMicros = state.profile->creditUnitMicros;
    }
    snapshot.isRefreshing = state.isRefreshing;
    snapshot.isSigningIn = state.isSigningIn;
    snapshot.lastError = state.lastError;
    snapshot.currentAppName = m_store.currentAppName();
    // Translates the store's health into the views' own enum, judged for the app name read just
    // above.
    switch (state.healthStatus(snapshot.currentAppName)) {
    case VornCreditsHealthStatus::disconnected: snapshot.health = VornCreditsHealth::disconnected; break;
    case VornCreditsHealthStatus::healthy: snapshot.health = VornCreditsHealth::healthy; break;
    case VornCreditsHealthStatus::warning: snapshot.health = VornCreditsHealth::warning; break;
    case VornCreditsHealthStatus::critical: snapshot.health = VornCreditsHealth::critical; break;
    }
    snapshot.hasCurrentAppBudget = state.currentAppBudget(snapshot.currentAppName).has_value();
    snapshot.budgetWarningCount = state.budgetWarnings().size();
    snapshot.currentAppBudget = state.currentAppBudget(snapshot.currentAppName);
    snapshot.budgetWarnings = state.budgetWarnings();
    snapshot.profile = state.profile;
    snapshot.pendingConnectURL = state.pendingConnectURL;
    snapshot.pendingDeviceSignIn = state.pendingDeviceSignIn;
    return snapshot;
}

int VornCreditsAccountStoreSource::addObserver(std::function<void()> observer)
{
    std::lock_guard lock(m_observerMutex);
    // Ids count up from 1 and are not reused, so a late removeObserver() with an old id cannot hit
    // a newer observer; an unknown id is simply ignored.
    const int id = m_nextObserver++;
    m_observers.emplace(id, std::move(observer));
    return id;
}

void VornCreditsAccountStoreSource::removeObserver(int id)
{
    std::lock_guard lock(m_observerMutex);
    m_observers.erase(id);
}

void VornCreditsAccountStoreSource::refreshIfStale(int maxAgeSeconds)
{
    enqueue([this, maxAgeSeconds] { m_store.refreshIfStale(maxAgeSeconds); });
}

void VornCreditsAccountStoreSource::refresh()
{
    enqueue([this] { m_store.refresh(); });
}

void VornCreditsAccountStoreSource::signOut()
{
    enqueue([this] { m_store.signOut(); });
}

// The store runs both sign-ins on a thread of its own and only publishes their start here.
void VornCreditsAccountStoreSource::startOneClickSignIn()
{
    m_store.startOneClickSignIn();
}

void VornCreditsAccountStoreSource::startDeviceSignIn()
{
    m_store.startDeviceSignIn();
}

void VornCreditsAccountStoreSource::cancelPendingSignIn()
{
    m_store.cancelPendingSignIn();
}

void VornCreditsAccountStoreSource::saveManualToken(VornSecureBuffer token, VornCreditsCardSource::SignInCompletion done)
{
    // Saving refreshes the profile from the gateway, so it waits its turn on the worker (whose tasks are copyable:
    // the one buffer is shared, never copied).
    auto shared = std::make_shared<const VornSecureBuffer>(std::move(token));
    // std::function needs a copyable callable, which a lambda holding a moved-in buffer might not
    // be; the shared pointer makes it one. The buffer lives until the last copy of the task is
    // gone.
    enqueue([this, token = std::move(shared), done = std::move(done)] {
        const bool signedIn = m_store.saveManualToken(token->view());
        // Runs on the worker, so a slow callback holds up the actions queued behind it. An empty
        // callback is allowed.
        if (done)
            done(signedIn);
    });
}

void VornCreditsAccountStoreSource::openTopUpPage(VornLanguage language)
{
    enqueue([this, language] { m_store.openTopUpPage(language); });
}

void VornCreditsAccountStoreSource::openBudgetsPage(VornLanguage language)
{
    enqueue([this, language] { m_store.openBudgetsPage(language); });
}

std::optional<VornAppBudgetStatus> VornCreditsAccountStoreSource::currentAppBudget() const
{
    return m_store.currentAppBudget();
}

bool VornCreditsAccountStoreSource::isSavingBudget() const
{
    // Read from the store directly, not through the queue: it turns true when the store says so,
    // not as soon as a save is queued.
    return m_store.state().isSavingBudget;
}

void VornCreditsAccountStoreSource::saveAppBudget(std::optional<double> dailyLimitCredits,
                                                  std::optional<double> monthlyLimitCredits, Completion done)
{
    enqueue([this, dailyLimitCredits, monthlyLimitCredits, done = std::move(done)] {
        const bool succeeded = m_store.saveAppBudget(std::nullopt, dailyLimitCredits, monthlyLimitCredits, std::nullopt);
        if (done)
            done(succeeded);
    });
}

void VornCreditsAccountStoreSource::deleteAppBudget(Completion done)
{
    enqueue([this, done = std::move(done)] {
        const bool succeeded = m_store.deleteAppBudget(std::nullopt);
        if (done)
            done(succeeded);
    });
}

void VornCreditsAccountStoreSource::waitUntilIdle()
{
    std::unique_lock lock(m_queueMutex);
    // Both tests are needed: the queue is already empty while its last task still runs. Must not
    // be called from a queued task, whose own busy flag would keep it waiting forever.
    m_queueChanged.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

void VornCreditsAccountStoreSource::enqueue(std::function<void()> task)
{
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.push_back(std::move(task));
    }
    // The worker and waitUntilIdle() share this condition variable, so waking just one thread
    // could wake the wrong one and leave the task lying.
    m_queueChanged.notify_all();
}

void VornCreditsAccountStoreSource::run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_queueMutex);
            m_queueChanged.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // Checked before the queue, so stopping wins over any work that is left.
            if (m_stopping) {
                return;
            }
            task = std::move(m_queue.front());
            m_queue.pop_front();
            // Set under the same lock as the pop; otherwise waitUntilIdle() could see an empty
            // queue and no busy worker before the task has begun.
            m_busy = true;
        }
        // Runs without the queue mutex, so other threads, and the task itself, can enqueue
        // meanwhile.
        task();
        {
            std::lock_guard lock(m_queueMutex);
            m_busy = false;
        }
        m_queueChanged.notify_all();
    }
}
