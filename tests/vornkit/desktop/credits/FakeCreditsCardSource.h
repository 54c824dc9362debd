/*
 * Stands in for the account behind the credits card, so card tests can run without a store or a
 * network. Views read a copy of the public state and register observers; their requests become
 * text lines in a call log that a test can search. State changes reach the views only when the
 * test calls publish(), and a pasted token stays unanswered until answerSave(). Both run the
 * callbacks on a separate thread and join it, then settle on the calling thread.
 */
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../../credits/CreditsTestSupport.h"
#include "VornQtTestSupport.h"
#include "vornkit/credits/ui/VornCreditsCardSource.h"

// A credits account held in memory: the test sets its state and calls `publish`, as the store would after a
// change; actions are recorded, and a pasted code is answered by the test from another thread.
class FakeCreditsCardSource final : public VornCreditsCardSource {
public:
    VornCreditsCardSnapshot state;
    std::vector<std::string> calls;
    std::vector<std::string> savedTokens;
    SignInCompletion pendingSave;

    [[nodiscard]] VornCreditsCardSnapshot snapshot() const override { return state; }
    int addObserver(std::function<void()> observer) override
    {
        // Ids start at 1 and are not reused, so an old id can't remove a later observer.
        m_observers.emplace(m_next, std::move(observer));
        return m_next++;
    }
    void removeObserver(int id) override { m_observers.erase(id); }
    [[nodiscard]] std::size_t observerCount() const { return m_observers.size(); }

    void refreshIfStale(int maxAgeSeconds) override { calls.push_back("refreshIfStale " + std::to_string(maxAgeSeconds)); }
    void refresh() override { calls.push_back("refresh"); }
    void signOut() override { calls.push_back("signOut"); }
    void startOneClickSignIn() override { calls.push_back("browserSignIn"); }
    void startDeviceSignIn() override { calls.push_back("deviceSignIn"); }
    void cancelPendingSignIn() override { calls.push_back("cancelSignIn"); }
    void saveManualToken(VornSecureBuffer token, SignInCompletion done) override
    {
        // The token is copied into an ordinary string so tests can compare it after the buffer is
        // gone. The completion is only stored, which leaves the sign-in pending.
        savedTokens.emplace_back(token.view());
        pendingSave = std::move(done);
    }
    void openTopUpPage(VornLanguage language) override { calls.push_back("topUp " + std::string(rawValue(language))); }
    void openBudgetsPage(VornLanguage language) override
    {
        calls.push_back("budgets " + std::string(rawValue(language)));
    }

    // Tells the views the state changed, from a thread of its own as the real account does.
    void publish()
    {
        // The join means each observer has returned before settle() runs. An observer must not
        // remove itself during its call, as erasing its entry would invalidate the loop's
        // iterator.
        std::thread([this] {
            for (const auto& [id, observer] : m_observers)
                observer();
        }).join();
        VornQtTestSupport::settle();
    }
    void answerSave(bool signedIn)
    {
        // Needs a preceding saveManualToken(), since calling an empty completion throws. The slot
        // is emptied first, so a new save started from within the completion is kept rather than
        // overwritten.
        auto done = std::move(pendingSave);
        pendingSave = nullptr;
        std::thread([&] { done(signedIn); }).join();
        VornQtTestSupport::settle();
    }
    [[nodiscard]] bool called(const std::string& call) const
    {
        // Compares whole lines, arguments included: refreshIfStale(60) is found as "refreshIfStale
        // 60", not as "refreshIfStale".
        for (const auto& c : calls)
            if (c == call)
                return true;
        return false;
    }

private:
    std::map<int, std::function<void()>> m_observers;
    int m_next = 1;
};

// Puts the same email and amounts in both the profile and the snapshot, so a view shows the same
// account whichever it reads.
inline VornCreditsCardSnapshot fakeSignedInWallet(std::int64_t availableMicros, std::int64_t unitMicros)
{
    VornCreditsCardSnapshot snapshot;
    snapshot.isSignedIn = true;
    snapshot.hasProfile = true;
    VornCreditAccountProfile profile;
    profile.availableMicros = availableMicros;
    profile.creditUnitMicros = unitMicros;
    profile.email = "ada@example.com";
    snapshot.profile = profile;
    snapshot.email = profile.email;
    snapshot.availableMicros = availableMicros;
    snapshot.creditUnitMicros = unitMicros;
    snapshot.health = VornCreditsHealth::healthy;
    snapshot.currentAppName = "VornKelo";
    return snapshot;
}
