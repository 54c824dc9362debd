#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "vornkit/ai/VornAICreditsAccess.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/credits/VornCreditAccountProfile.h"
#include "vornkit/credits/VornCreditsAccountState.h"
#include "vornkit/credits/VornCreditsSignInCancellation.h"
#include "vornkit/credits/VornDeviceSignInStart.h"
#include "vornkit/credits/VornGatewayAIProvider.h"
#include "vornkit/credits/VornLoopbackHTTP.h"
#include "vornkit/language/VornLanguage.h"

class VornCreditsAccountManager;

// The credits account as the views and the chat client see it. Every gateway and file step goes through the
// manager; each action blocks its caller except the two sign-ins, which run on a thread of their own (at most one
// at a time). Observers receive a snapshot after every change, on the thread that made it.
class VornCreditsAccountStore final : public VornAICreditsAccess {
public:
    // Waits one device-poll interval; returns false when the sign-in was cancelled.
    using Sleeper = std::function<bool(std::chrono::seconds interval, VornCreditsSignInCancellation& cancellation)>;
    using Observer = std::function<void(const VornCreditsAccountState& state)>;

    struct Options {
        std::chrono::milliseconds browserSignInTimeout{180000};
        Sleeper sleeper; // empty: a real, cancellable sleep
    };

    static constexpr std::int64_t shortestDeviceLifetimeSeconds = 60;
    static constexpr std::int64_t longestDeviceLifetimeSeconds = 24 * 3600;
    static constexpr std::int64_t shortestPollIntervalSeconds = 3;
    static constexpr std::int64_t slowDownStepSeconds = 3;
    static constexpr std::int64_t longestSlowedIntervalSeconds = 20;
    static constexpr std::int64_t longestPollIntervalSeconds = 3600;

    VornCreditsAccountStore(VornCreditsAccountManager& manager, const VornClock& clock);
    VornCreditsAccountStore(VornCreditsAccountManager& manager, const VornClock& clock, Options options);
    ~VornCreditsAccountStore() override; // cancels every sign-in still running and waits for its thread
    VornCreditsAccountStore(const VornCreditsAccountStore&) = delete;
    VornCreditsAccountStore& operator=(const VornCreditsAccountStore&) = delete;

    // The process-wide store on the shared manager and the system clock.
    [[nodiscard]] static VornCreditsAccountStore& shared();

    [[nodiscard]] VornCreditsAccountState state() const;
    int addObserver(Observer observer);
    void removeObserver(int id);

    [[nodiscard]] std::string currentAppName() const;
    [[nodiscard]] std::optional<VornAppBudgetStatus> currentAppBudget() const;
    [[nodiscard]] std::vector<VornBudgetWarning> budgetWarnings() const;
    [[nodiscard]] VornCreditsHealthStatus healthStatus() const;
    [[nodiscard]] bool hasWarningOrAlert() const;

    void refresh();
    void refreshIfStale(double maxAgeSeconds);
    void applyLiveBillingBalance(std::optional<double> availableUSD, std::optional<double> creditsAvailable) override;
    bool saveAppBudget(std::optional<std::string> app, std::optional<double> dailyLimitCredits,
                       std::optional<double> monthlyLimitCredits, std::optional<double> lowBalanceThresholdCredits);
    bool deleteAppBudget(std::optional<std::string> app);
    void openBudgetsPage(VornLanguage language);
    void openTopUpPage(VornLanguage language);

    void startOneClickSignIn();
    void startDeviceSignIn();
    void cancelPendingSignIn();
    bool saveManualToken(std::string_view token);
    void signOut();
    // Blocks until no sign-in thread runs any more (tests, shutdown).
    void waitForSignInThreads();
    // Sign-in threads not yet ended (each one lets go of itself when its flow ends).
    [[nodiscard]] std::size_t signInThreadCount() const;

    // VornAICreditsAccess, for the chat client.
    [[nodiscard]] std::optional<VornSecureBuffer> savedToken() override;
    [[nodiscard]] bool hasToken() override;
    [[nodiscard]] std::string gatewayBaseURL() override;
    [[nodiscard]] std::string appHeader() override;

private:
    struct SignInTask {
        std::uint64_t generation = 0;
        std::shared_ptr<VornCreditsSignInCancellation> cancellation;
    };

    void update(const std::function<void(VornCreditsAccountState&)>& change);
    void startTask(const std::function<void(std::uint64_t, VornCreditsSignInCancellation&)>& body);
    void runBrowserSignIn(std::uint64_t generation, VornCreditsSignInCancellation& cancellation, std::string portalBase);
    void runDeviceSignIn(std::uint64_t generation, VornCreditsSignInCancellation& cancellation);
    // Publishes `change` only while `generation` still owns the sign-in.
    void updateIfCurrent(std::uint64_t generation, const std::function<void(VornCreditsAccountState&)>& change);
    void finishTask(std::uint64_t generation, const std::function<void(VornCreditsAccountState&)>& change);
    [[nodiscard]] bool runBudgetChange(const std::optional<std::string>& app,
                                       const std::function<void(const std::string&)>& call);
    [[nodiscard]] std::string portalBase() const;

    VornCreditsAccountManager& m_manager;
    const VornClock& m_clock;
    Options m_options;

    mutable std::mutex m_mutex;
    VornCreditsAccountState m_state;
    std::map<int, Observer> m_observers;
    int m_nextObserver = 1;
    std::optional<SignInTask> m_activeTask;
    std::uint64_t m_nextGeneration = 1;

    // Running sign-in flows by generation; a flow detaches its own thread and leaves as it ends.
    struct Flow {
        std::thread thread;
        std::shared_ptr<VornCreditsSignInCancellation> cancellation;
    };
    mutable std::mutex m_threadsMutex;
    std::condition_variable m_threadsEnded;
    std::map<std::uint64_t, Flow> m_threads;
};
