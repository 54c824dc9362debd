#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "vornkit/credits/VornCreditsAccountStore.h"
#include "vornkit/credits/ui/VornBudgetEditorUIState.h"
#include "vornkit/credits/ui/VornCreditsCardSource.h"

// The credits account store as the views' credits source. The store's actions wait on the gateway, so they run
// one after another on a worker thread of this source, never on the thread that draws; the store's changes reach
// the observer on the thread that made them.
class VornCreditsAccountStoreSource final : public VornCreditsCardSource, public VornBudgetEditorSource {
public:
    explicit VornCreditsAccountStoreSource(VornCreditsAccountStore& store);
    // Waits for the action under way; actions not yet started are dropped.
    ~VornCreditsAccountStoreSource() override;
    VornCreditsAccountStoreSource(const VornCreditsAccountStoreSource&) = delete;
    VornCreditsAccountStoreSource& operator=(const VornCreditsAccountStoreSource&) = delete;

    [[nodiscard]] VornCreditsCardSnapshot snapshot() const override;
    [[nodiscard]] int addObserver(std::function<void()> observer) override;
    void removeObserver(int id) override;

    void refreshIfStale(int maxAgeSeconds) override;
    void refresh() override;
    void signOut() override;
    void startOneClickSignIn() override;
    void startDeviceSignIn() override;
    void cancelPendingSignIn() override;
    void saveManualToken(VornSecureBuffer token, VornCreditsCardSource::SignInCompletion done) override;
    void openTopUpPage(VornLanguage language) override;
    void openBudgetsPage(VornLanguage language) override;

    // The running app's caps; save and delete never touch the low-balance threshold.
    [[nodiscard]] std::optional<VornAppBudgetStatus> currentAppBudget() const override;
    [[nodiscard]] bool isSavingBudget() const override;
    void saveAppBudget(std::optional<double> dailyLimitCredits, std::optional<double> monthlyLimitCredits,
                       Completion done) override;
    void deleteAppBudget(Completion done) override;
    [[nodiscard]] VornBudgetEditorSource* budgetEditor() override { return this; }

    // Blocks until every queued action has run (tests).
    void waitUntilIdle();

private:
    void enqueue(std::function<void()> task);
    void run();

    VornCreditsAccountStore& m_store;
    int m_observerId = 0;

    std::mutex m_observerMutex;
    std::map<int, std::function<void()>> m_observers;
    int m_nextObserver = 1;

    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<std::function<void()>> m_queue;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_worker;
};
