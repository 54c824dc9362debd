/*
 * Keeps one account state, changes it through update and hands observers a copied snapshot.
 * refresh turns the manager's answers into state, and successful budget changes and sign-ins
 * finish with one. A sign-in runs on its own thread under a generation number, and its progress
 * and outcome are published only while m_activeTask still carries that number. m_mutex guards the
 * state, the observers and the active task; m_threadsMutex guards the table of running flows. The
 * destructor cancels those flows and waits, because they use the store until they end.
 */
#include "vornkit/credits/VornCreditsAccountStore.h"

#include <cmath>

#include "vornkit/ai/VornAIText.h"
#include "vornkit/core/VornError.h"
#include "vornkit/core/VornErrorDescription.h"
#include "vornkit/core/VornSystemClock.h"
#include "vornkit/credits/VornCreditsAccountManager.h"
#include "vornkit/credits/VornCreditsError.h"
#include "vornkit/credits/VornCreditsPortal.h"
#include "vornkit/language/VornText.h"
#include "vornkit/net/http/VornHttpError.h"
#include "vornkit/system/VornURLOpener.h"

namespace {

// No account any more: nothing of the old one stays on show, and the check counts as a sync.
void markSignedOut(VornCreditsAccountState& state, VornClock::TimePoint now)
{
    state.isSignedIn = false;
    state.profile.reset();
    state.activeAIProviders.clear();
    state.lastSyncedAt = now;
    state.lastError.reset();
}

// Sorts an exception by rethrowing it, so `error` must not be null. A cancel can surface as an
// account error or as an HTTP error, depending on which step it interrupted.
bool isCancellation(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const VornCreditsError& e) {
        return e.kind() == VornCreditsError::Kind::signInCancelled;
    } catch (const VornHttpError& e) {
        return e.kind() == VornHttpError::Kind::cancelled;
    } catch (...) {
        return false;
    }
}

bool isUnauthorized(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const VornCreditsError& e) {
        return e.kind() == VornCreditsError::Kind::unauthorized;
    } catch (...) {
        return false;
    }
}

// Turns NaN and infinity into "no value", so callers have a single case to test before doing
// arithmetic.
std::optional<double> finite(std::optional<double> value)
{
    if (value && std::isfinite(*value)) {
        return value;
    }
    return std::nullopt;
}

} // namespace

// ---- state ----

// ---- cancellation ----

// ---- store ----

VornCreditsAccountStore::VornCreditsAccountStore(VornCreditsAccountManager& manager, const VornClock& clock)
    : VornCreditsAccountStore(manager, clock, Options())
{
}

VornCreditsAccountStore::VornCreditsAccountStore(VornCreditsAccountManager& manager, const VornClock& clock, Options options)
    : m_manager(manager), m_clock(clock), m_options(std::move(options))
{
    // Filling in the default here means the device flow can call the sleeper without testing for
    // an empty std::function, which would throw.
    if (!m_options.sleeper) {
        m_options.sleeper = [](std::chrono::seconds interval, VornCreditsSignInCancellation& cancellation) {
            return cancellation.waitFor(interval);
        };
    }
}

VornCreditsAccountStore::~VornCreditsAccountStore()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_activeTask) {
            m_activeTask->cancellation->cancel();
        }
        // Flows that end from here on still update the state but find no observers to call. An
        // update that copied the list earlier may still be calling them.
        m_observers.clear();
    }
    {
        // Flows replaced by a newer one were cancelled already; this reaches any that still wait on something.
        std::lock_guard lock(m_threadsMutex);
        for (auto& [generation, flow] : m_threads) {
            flow.cancellation->cancel();
        }
    }
    // The threads hold a plain `this`, so the members must stay alive until the last flow has left
    // the table. Both locks are released by now, which the ending flows need.
    waitForSignInThreads();
}

VornCreditsAccountStore& VornCreditsAccountStore::shared()
{
    static VornCreditsAccountStore store(VornCreditsAccountManager::shared(), VornSystemClock::shared());
    return store;
}

VornCreditsAccountState VornCreditsAccountStore::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

// Ids start at 1 and are not reused after a removal. The new observer is not called with the
// present state; it first hears of the next update.
int VornCreditsAccountStore::addObserver(Observer observer)
{
    std::lock_guard lock(m_mutex);
    const int id = m_nextObserver++;
    m_observers.emplace(id, std::move(observer));
    return id;
}

// An update already under way on another thread works from its own copy of the list, so the
// observer may still be called once this has returned.
void VornCreditsAccountStore::removeObserver(int id)
{
    std::lock_guard lock(m_mutex);
    m_observers.erase(id);
}

// `change` runs with m_mutex held, so it must not call state(), update() or anything else that
// takes that lock. It may touch m_activeTask and m_nextGeneration, which the sign-in methods rely
// on to change task and state in one step.
void VornCreditsAccountStore::update(const std::function<void(VornCreditsAccountState&)>& change)
{
    VornCreditsAccountState snapshot;
    std::vector<Observer> observers;
    {
        std::lock_guard lock(m_mutex);
        change(m_state);
        snapshot = m_state;
        for (const auto& [id, observer] : m_observers) {
            observers.push_back(observer);
        }
    }
    // Observers run after the lock is released, so they can call back into the store. Updates made
    // at the same time on two threads may deliver their snapshots in either order.
    for (const auto& observer : observers) {
        observer(snapshot);
    }
}

std::string VornCreditsAccountStore::currentAppName() const
{
    const auto snapshot = state();
    // The name the gateway reported in the profile wins over the manager's own, and an empty one
    // counts as missing.
    if (snapshot.profile && snapshot.profile->currentAppBudget && !snapshot.profile->currentAppBudget->app.empty()) {
        return snapshot.profile->currentAppBudget->app;
    }
    return m_manager.appName().empty() ? std::string("ZarquelOn") : m_manager.appName();
}

std::optional<VornAppBudgetStatus> VornCreditsAccountStore::currentAppBudget() const
{
    return state().currentAppBudget(m_manager.appName().empty() ? "ZarquelOn" : m_manager.appName());
}

std::vector<VornBudgetWarning> VornCreditsAccountStore::budgetWarnings() const { return state().budgetWarnings(); }

VornCreditsHealthStatus VornCreditsAccountStore::healthStatus() const
{
    return state().healthStatus(m_manager.appName().empty() ? "ZarquelOn" : m_manager.appName());
}

bool VornCreditsAccountStore::hasWarningOrAlert() const
{
    const auto health = healthStatus();
    // A disconnected account raises no alert.
    return health == VornCreditsHealthStatus::warning || health == VornCreditsHealthStatus::critical;
}

// Blocks for the gateway calls and returns at once when it finds isRefreshing set. Failures do not
// reach the caller as exceptions from the fetches; they end up in lastError.
void VornCreditsAccountStore::refresh()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_state.isRefreshing) {
            return;
        }
    }
    update([](auto& s) { s.isRefreshing = true; });
    // Without a token there is nothing to ask the gateway. The sync time is still set, so
    // refreshIfStale does not come back here on each call.
    if (!m_manager.hasToken()) {
        const auto now = m_clock.now();
        update([now](auto& s) {
            markSignedOut(s, now);
            s.isRefreshing = false;
        });
        return;
    }
    std::optional<VornCreditAccountProfile> profile;
    try {
        profile = m_manager.fetchProfile();
    } catch (...) {
        const auto error = std::current_exception();
        const bool unauthorized = isUnauthorized(error);
        const std::string text = vornErrorDescription(error);
        update([&](auto& s) {
            // Only a rejected token drops the sign-in and the profile. After other failures, such
            // as a lost connection, the old figures stay on show beside the error. lastSyncedAt
            // keeps its old value either way, so the data goes on ageing.
            if (unauthorized) {
                s.isSignedIn = false;
                s.profile.reset();
            }
            s.lastError = text;
            s.isRefreshing = false;
        });
        return;
    }
    const auto now = m_clock.now();
    // The profile is published before the providers are fetched, so views need not wait for the
    // second call. isRefreshing stays set until both are done.
    update([&](auto& s) {
        s.profile = *profile;
        s.isSignedIn = true;
        s.lastSyncedAt = now;
        s.lastError.reset();
    });
    try {
        auto providers = m_manager.fetchAvailableAIProviders();
        update([&](auto& s) { s.activeAIProviders = std::move(providers.providers); });
    } catch (...) {
        // the provider list is optional: the previous one stays
    }
    update([](auto& s) { s.isRefreshing = false; });
}

void VornCreditsAccountStore::refreshIfStale(double maxAgeSeconds)
{
    const auto snapshot = state();
    if (snapshot.isRefreshing) {
        return;
    }
    if (!snapshot.lastSyncedAt) {
        refresh();
        return;
    }
    // Age is counted in fractional seconds. With a limit of 300, a sync 120 seconds ago is fresh
    // and one exactly 300 seconds ago is stale.
    const double age = std::chrono::duration<double>(m_clock.now() - *snapshot.lastSyncedAt).count();
    if (age >= maxAgeSeconds) {
        refresh();
        return;
    }
    // Even fresh data is fetched again when the presence of a token no longer agrees with the
    // state, for example after the account file gained or lost one.
    if (m_manager.hasToken() != snapshot.isSignedIn) {
        refresh();
    }
}

void VornCreditsAccountStore::applyLiveBillingBalance(std::optional<double> availableUSD, std::optional<double> creditsAvailable)
{
    const auto usd = finite(availableUSD);
    const auto credits = finite(creditsAvailable);
    // With neither figure usable, the state and its sync time are left alone and observers are not
    // called.
    if (!usd && !credits) {
        return;
    }
    const auto now = m_clock.now();
    update([&](auto& s) {
        if (s.profile) {
            s.profile = s.profile->updatingBalance(usd, credits);
        } else {
            VornCreditAccountProfile built;
            // Dollars take precedence over credits when both are given. Both scales lead to the
            // same unit: 2.5 dollars and 2500 credits each come to 2,500,000 micros.
            const std::int64_t micros = usd ? vornCreditsMicros(*usd * 1'000'000.0) : vornCreditsMicros(*credits * 1000.0);
            built.balanceMicros = micros;
            built.availableMicros = micros;
            built.heldMicros = 0;
            built.creditUnitMicros = 1000;
            // A balance of 1.5 dollars, or 1,500,000 micros, is marked low, while exactly
            // 2,000,000 is not.
            built.lowBalance = micros < 2'000'000;
            built.portalUrl = std::string(VornCreditsPortal::defaultPortalURL);
            s.profile = std::move(built);
        }
        s.isSignedIn = true;
        s.lastSyncedAt = now;
    });
}

// Shared path of saving and deleting a budget. It returns false when another change is running or
// `call` throws, and true once `call` succeeds, even if the refresh that follows reports an error.
bool VornCreditsAccountStore::runBudgetChange(const std::optional<std::string>& app,
                                              const std::function<void(const std::string&)>& call)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_state.isSavingBudget) {
            return false;
        }
        // Test and set happen under one lock, so two callers cannot both get past this point. The
        // flag is set without update, which is why the empty update below is needed to tell
        // observers.
        m_state.isSavingBudget = true;
    }
    update([](auto&) {});
    std::string name = app ? VornAIText::trimmed(*app) : std::string();
    // A missing or blank app name stands for the current app.
    if (name.empty()) {
        name = currentAppName();
    }
    try {
        call(name);
    } catch (...) {
        const std::string text = vornErrorDescription(std::current_exception());
        update([&](auto& s) {
            s.lastError = text;
            s.isSavingBudget = false;
        });
        return false;
    }
    // The old error is cleared before the refresh, not after it, so an error from the refresh
    // itself stays visible. isSavingBudget covers the refresh too, which keeps a second change out
    // until it returns.
    update([](auto& s) { s.lastError.reset(); });
    refresh();
    update([](auto& s) { s.isSavingBudget = false; });
    return true;
}

bool VornCreditsAccountStore::saveAppBudget(std::optional<std::string> app, std::optional<double> dailyLimitCredits,
                                            std::optional<double> monthlyLimitCredits,
                                            std::optional<double> lowBalanceThresholdCredits)
{
    return runBudgetChange(app, [&](const std::string& name) {
        (void)m_manager.saveAppBudget(name, dailyLimitCredits, monthlyLimitCredits, lowBalanceThresholdCredits);
    });
}

bool VornCreditsAccountStore::deleteAppBudget(std::optional<std::string> app)
{
    return runBudgetChange(app, [&](const std::string& name) { m_manager.deleteAppBudget(name); });
}

std::string VornCreditsAccountStore::portalBase() const
{
    const auto snapshot = state();
    return snapshot.profile ? snapshot.profile->portalUrl : std::string(VornCreditsPortal::defaultPortalURL);
}

void VornCreditsAccountStore::openBudgetsPage(VornLanguage language)
{
    // When no address can be built from the portal base, nothing is opened.
    if (const auto url = VornCreditsPortal::budgetsURL(portalBase(), language)) {
        (void)m_manager.openInBrowser(*url);
    }
}

void VornCreditsAccountStore::openTopUpPage(VornLanguage language)
{
    if (const auto url = VornCreditsPortal::topUpURL(portalBase(), language)) {
        (void)m_manager.openInBrowser(*url);
    }
}

// ---- sign-in ----

void VornCreditsAccountStore::cancelPendingSignIn()
{
    // Cancelling and dropping the task happen in the same locked step as the state change. The
    // flow may keep running for a while and stays in m_threads, but its generation no longer
    // matches, so what it reports later is ignored.
    update([this](auto& s) {
        if (m_activeTask) {
            m_activeTask->cancellation->cancel();
            m_activeTask.reset();
        }
        s.isSigningIn = false;
        s.pendingConnectURL.reset();
        s.pendingDeviceSignIn.reset();
    });
}

// Replaces any sign-in in progress. The old flow is cancelled but not waited for, so its thread
// can overlap with the new one for a short time.
void VornCreditsAccountStore::startTask(const std::function<void(std::uint64_t, VornCreditsSignInCancellation&)>& body)
{
    cancelPendingSignIn();
    auto cancellation = std::make_shared<VornCreditsSignInCancellation>();
    std::uint64_t generation = 0;
    update([&](auto& s) {
        generation = m_nextGeneration++;
        m_activeTask = SignInTask{generation, cancellation};
        s.isSigningIn = true;
        s.lastError.reset();
    });
    // The map entry is made under the lock the thread takes as it ends, so the thread always finds it.
    std::lock_guard lock(m_threadsMutex);
    Flow& flow = m_threads[generation];
    flow.cancellation = cancellation;
    try {
        // `body` and the cancellation are copied into the thread, because the caller's objects may
        // be gone before it runs. An exception escaping `body` would end the process, so the flows
        // catch their own sign-in errors.
        flow.thread = std::thread([this, body, generation, cancellation] {
            body(generation, *cancellation);
            std::lock_guard ending(m_threadsMutex);
            auto node = m_threads.extract(generation);
            // A thread cannot join itself, and destroying a joinable std::thread terminates the
            // process, so it detaches first. Notifying with the lock still held keeps a waiting
            // destructor from freeing the condition variable in the middle of the call.
            node.mapped().thread.detach();
            m_threadsEnded.notify_all();
        });
    } catch (...) {
        // If the thread could not be started, nobody would ever remove this entry and
        // waitForSignInThreads would block forever.
        m_threads.erase(generation);
        throw;
    }
}

void VornCreditsAccountStore::updateIfCurrent(std::uint64_t generation,
                                              const std::function<void(VornCreditsAccountState&)>& change)
{
    // The generation is compared under the same lock that replaces the task, so a flow cannot slip
    // in a change after it was superseded. Observers get a snapshot even when the change is
    // skipped.
    update([&](auto& s) {
        if (m_activeTask && m_activeTask->generation == generation) {
            change(s);
        }
    });
}

void VornCreditsAccountStore::finishTask(std::uint64_t generation, const std::function<void(VornCreditsAccountState&)>& change)
{
    // `change` runs before the pending fields are cleared. Since the task is reset at the end, a
    // second call for the same generation has no effect.
    update([&](auto& s) {
        if (m_activeTask && m_activeTask->generation == generation) {
            change(s);
            s.isSigningIn = false;
            s.pendingConnectURL.reset();
            s.pendingDeviceSignIn.reset();
            m_activeTask.reset();
        }
    });
}

void VornCreditsAccountStore::startOneClickSignIn()
{
    // The portal address is read on the caller's thread and captured by value, so a later profile
    // change does not affect this sign-in.
    const std::string base = portalBase();
    startTask([this, base](std::uint64_t generation, VornCreditsSignInCancellation& cancellation) {
        runBrowserSignIn(generation, cancellation, base);
    });
}

void VornCreditsAccountStore::runBrowserSignIn(std::uint64_t generation, VornCreditsSignInCancellation& cancellation,
                                               std::string base)
{
    try {
        (void)m_manager.startOneClickSignIn(
            base, m_options.browserSignInTimeout, true,
            [this, generation](const std::string& url) { updateIfCurrent(generation, [&](auto& s) { s.pendingConnectURL = url; }); },
            cancellation.loopback());
    } catch (...) {
        const auto error = std::current_exception();
        // The flag is checked as well as the exception, since a cancel may show up as some other
        // error. Either way the sign-in ends without an error message.
        const bool cancelled = cancellation.isCancelled() || isCancellation(error);
        const std::string text = cancelled ? std::string() : vornErrorDescription(error);
        finishTask(generation, [&](auto& s) {
            if (!cancelled) {
                s.lastError = text;
            }
        });
        return;
    }
    // The manager has already saved the token here, so the refresh can load the profile with it.
    // The task is finished afterwards, which keeps isSigningIn set until the profile has been
    // tried.
    if (!cancellation.isCancelled()) {
        refresh();
    }
    finishTask(generation, [](auto&) {});
}

void VornCreditsAccountStore::startDeviceSignIn()
{
    startTask([this](std::uint64_t generation, VornCreditsSignInCancellation& cancellation) {
        runDeviceSignIn(generation, cancellation);
    });
}

void VornCreditsAccountStore::runDeviceSignIn(std::uint64_t generation, VornCreditsSignInCancellation& cancellation)
{
    const auto fail = [&](const std::exception_ptr& error) {
        const bool cancelled = cancellation.isCancelled() || isCancellation(error);
        const std::string text = cancelled ? std::string() : vornErrorDescription(error);
        finishTask(generation, [&](auto& s) {
            if (!cancelled) {
                s.lastError = text;
            }
        });
    };
    const auto endWith = [&](std::string message) {
        finishTask(generation, [&](auto& s) { s.lastError = std::move(message); });
    };
    try {
        const std::string clientName = m_manager.appName().empty() ? std::string("ZarquelOn") : m_manager.appName();
        const VornDeviceSignInStart start = m_manager.startDeviceSignIn(clientName, &cancellation.http());
        // The code is published before the browser opens, so the views can show it even if no page
        // can be opened.
        updateIfCurrent(generation, [&](auto& s) { s.pendingDeviceSignIn = start; });
        // The complete address is preferred and the plain one is the fallback. If neither can be
        // opened, polling still goes on and the user can approve elsewhere.
        if (VornURLOpener::isOpenable(start.verificationURIComplete)) {
            (void)m_manager.openInBrowser(start.verificationURIComplete);
        } else if (VornURLOpener::isOpenable(start.verificationURI)) {
            (void)m_manager.openInBrowser(start.verificationURI);
        }
        // The gateway's times are clamped before use: a lifetime of 30 seconds becomes 60, and a
        // poll interval of 0 becomes 3, which prevents a busy loop.
        const std::int64_t lifetime = std::clamp(start.expiresIn, shortestDeviceLifetimeSeconds, longestDeviceLifetimeSeconds);
        const auto deadline = m_clock.now() + std::chrono::seconds(lifetime);
        std::int64_t interval = std::clamp(start.interval, shortestPollIntervalSeconds, longestPollIntervalSeconds);
        for (;;) {
            if (m_clock.now() >= deadline) {
                endWith(vornText("Device approval code expired.", "Onay kodunun süresi doldu."));
                return;
            }
            // The wait comes before each poll, the first included. Cancellation is checked on both
            // sides of it, so a custom sleeper that returns true after a cancel does not lead to
            // another request.
            if (cancellation.isCancelled() || !m_options.sleeper(std::chrono::seconds(interval), cancellation) ||
                cancellation.isCancelled()) {
                throw VornCreditsError::signInCancelled();
            }
            const VornDevicePollResult result = m_manager.pollDeviceSignIn(start.deviceCode, &cancellation.http());
            using Kind = VornDevicePollResult::Kind;
            switch (result.kind) {
            case Kind::pending: continue;
            // Takes the smaller of the interval plus 3 and 20, so 5 becomes 8 and 18 becomes 20.
            // The new value holds for the following rounds.
            case Kind::slowDown: interval = std::min(interval + slowDownStepSeconds, longestSlowedIntervalSeconds); continue;
            case Kind::denied: endWith(vornText("Device connection was denied.", "Cihaz bağlantısı reddedildi.")); return;
            case Kind::expired: endWith(vornText("Device approval code expired.", "Onay kodunun süresi doldu.")); return;
            case Kind::approved:
                // The code is of no more use once approved, so it disappears before the refresh,
                // while isSigningIn stays set until finishTask.
                updateIfCurrent(generation, [](auto& s) { s.pendingDeviceSignIn.reset(); });
                if (!cancellation.isCancelled()) {
                    refresh();
                }
                finishTask(generation, [](auto&) {});
                return;
            }
        }
    } catch (...) {
        fail(std::current_exception());
    }
}

bool VornCreditsAccountStore::saveManualToken(std::string_view token)
{
    // Blank input is rejected before anything else is touched, so a sign-in in progress survives
    // an empty paste.
    const VornSecureBuffer trimmed = VornAIText::trimmedSecret(token);
    if (trimmed.empty()) {
        const std::string text = vornText("Please paste a valid ZarquelOn token.", "Lütfen geçerli bir ZarquelOn jetonu yapıştırın.");
        update([&](auto& s) { s.lastError = text; });
        return false;
    }
    // The running sign-in is cancelled before the pasted token is stored. An exception from
    // saveToken goes to the caller, with that sign-in already cancelled.
    cancelPendingSignIn();
    m_manager.saveToken(trimmed.view());
    refresh();
    return state().isSignedIn;
}

void VornCreditsAccountStore::signOut()
{
    cancelPendingSignIn();
    m_manager.signOut();
    const auto now = m_clock.now();
    update([now](auto& s) { markSignedOut(s, now); });
}

// Must not be called from an observer running on a sign-in thread: that flow leaves the table only
// after its body returns, so it would wait for itself.
void VornCreditsAccountStore::waitForSignInThreads()
{
    std::unique_lock lock(m_threadsMutex);
    m_threadsEnded.wait(lock, [this] { return m_threads.empty(); });
}

std::size_t VornCreditsAccountStore::signInThreadCount() const
{
    std::lock_guard lock(m_threadsMutex);
    return m_threads.size();
}

// These four ask the manager on each call instead of reading m_state, so the chat client does not
// depend on a refresh having run.
std::optional<VornSecureBuffer> VornCreditsAccountStore::savedToken() { return m_manager.savedToken(); }
bool VornCreditsAccountStore::hasToken() { return m_manager.hasToken(); }
std::string VornCreditsAccountStore::gatewayBaseURL() { return m_manager.resolvedGatewayURL(); }
std::string VornCreditsAccountStore::appHeader() { return m_manager.currentAppHeader(); }
