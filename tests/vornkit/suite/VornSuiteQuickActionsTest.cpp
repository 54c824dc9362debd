/*
 * Checks the catalogue of quick actions and the dispatcher that carries a chosen action to a
 * sibling app. Catalogue tests give visibleActions a host, two counts and an availability
 * predicate, then compare numbers and texts. Dispatch tests look an action up by number and
 * trigger it: numbers 1, 2 and 4 become a request to a sender callback, while the others are
 * written to the target's command slot, followed by a signal if the app is running or a start if
 * it is merely installed. The fake runtime, the notifier observer and the slot files record which
 * road was taken.
 */
#include "vornkit/suite/VornSuiteQuickActions.h"
#include "vornkit/suite/VornSuiteQuickActionDispatcher.h"

#include <set>

#include <gtest/gtest.h>

#include "ManualClock.h"
#include "VornTestEnvironment.h"
#include "vornkit/suite/VornSuiteAppRuntime.h"
#include "vornkit/suite/VornSuiteCommandBus.h"
#include "vornkit/suite/VornSuiteLocalNotifier.h"

namespace {

using App = VornSuiteApp;
using Kind = VornSuiteCommandKind;
using Outcome = VornSuiteQuickActionDispatcher::InterfaceOutcome;

// A machine where the test decides which siblings run, are installed, and whether a start request succeeds.
class QuickActionsRuntime final : public VornSuiteAppRuntime {
public:
    std::set<App> running;
    std::set<App> installed;
    // Apps whose entry is found by the first lookup and missing from the second on.
    std::set<App> entryVanishes;
    bool openSucceeds = true;
    std::vector<App> activated;
    std::vector<std::pair<App, bool>> opened;
    // Counts lookups for all apps together; mutable because the lookup is a const method.
    mutable int installedQueries = 0;

    std::optional<std::filesystem::path> installedEntry(App app) const override
    {
        // Counted before any decision, so the first lookup sees 1 and a vanishing entry is still
        // found, while the second sees 2 and gets nothing. A test using entryVanishes must set the
        // counter to 0 first.
        ++installedQueries;
        if (!installed.contains(app)) {
            return std::nullopt;
        }
        // The entry is found by the installed test, then gone when the start looks for it.
        if (entryVanishes.contains(app) && installedQueries > 1) {
            return std::nullopt;
        }
        return std::filesystem::path("/entry.desktop");
    }
    bool isRunning(App app) const override { return running.contains(app); }
    bool activate(App app) override
    {
        activated.push_back(app);
        return true;
    }
    bool open(App app, const std::filesystem::path&, bool activates) override
    {
        // Recorded before the result is known, so the list holds attempts, including those that
        // fail.
        opened.emplace_back(app, activates);
        return openSucceeds;
    }
};

// A session bus that is down.
class DeadNotifier final : public VornSuiteNotifier {
public:
    // Reports that the signal was not delivered, which the dispatcher has to treat as a failed
    // hand-over.
    bool post(const std::string&, const std::string&) override { return false; }
    // Returns a token as if registered, but the handler is dropped and will never be called.
    Token observe(const std::string&, Handler) override { return 1; }
    void removeObserver(Token) override {}
};

// Finds an action as the catalogue would show it with all siblings available. The frozen count
// defaults to 1 because action 2 is hidden without a positive count and could not be looked up.
VornSuiteQuickAction actionNumber(int number, bool compact = false, std::optional<std::int64_t> frozen = 1)
{
    const auto all = VornSuiteQuickActions::visibleActions(App::vornKelo, frozen, std::nullopt, compact,
                                                           VornLanguage::en, [](App) { return true; });
    for (const auto& action : all) {
        if (action.number == number) {
            return action;
        }
    }
    // ADD_FAILURE marks the test as failed but does not stop it, so a default action is returned
    // for the caller to go on with.
    ADD_FAILURE() << "no action " << number;
    return {};
}

// Keeps the catalogue's order, so comparing with a literal list checks the order as well as the
// selection.
std::vector<int> numbers(const std::vector<VornSuiteQuickAction>& actions)
{
    std::vector<int> list;
    for (const auto& action : actions) {
        list.push_back(action.number);
    }
    return list;
}

TEST(VornSuiteQuickActionsCatalogueTest, GroupsFollowTheHostAndWhatIsAvailable)
{
    const std::set<App> present {App::vornReap, App::vornGauge};
    const auto available = [&](App app) { return present.contains(app); };
    // Actions 1 to 3 belong to the host itself and are left out; 4 to 7 come from VornReap and 8
    // and 9 from VornGauge.
    EXPECT_EQ(numbers(VornSuiteQuickActions::visibleActions(App::vornHeap, std::nullopt, std::nullopt, false,
                                                            VornLanguage::en, available)),
              (std::vector<int> {4, 5, 6, 7, 8, 9}));
    // The compact form drops 7 and 9 and keeps the rest.
    EXPECT_EQ(numbers(VornSuiteQuickActions::visibleActions(App::vornHeap, std::nullopt, std::nullopt, true,
                                                            VornLanguage::en, available)),
              (std::vector<int> {4, 5, 6, 8}));
    // The host's own group never shows, whatever is installed.
    const auto onlyReap = [](App app) { return app == App::vornReap; };
    EXPECT_FALSE(VornSuiteQuickActions::isAnyGroupShown(App::vornReap, onlyReap));
    // Positive counts do not bring the host's own group back.
    EXPECT_TRUE(VornSuiteQuickActions::visibleActions(App::vornReap, 3, 2, false, VornLanguage::en, onlyReap).empty());
    EXPECT_FALSE(VornSuiteQuickActions::isAnyGroupShown(App::vornKelo, [](App) { return false; }));
    // The same predicate gives the opposite answer for another host, so the host decides here and
    // not the installation.
    EXPECT_TRUE(VornSuiteQuickActions::isAnyGroupShown(App::vornKelo, onlyReap));
    const auto all = [](App) { return true; };
    EXPECT_EQ(numbers(VornSuiteQuickActions::visibleActions(App::vornKelo, 1, 1, false, VornLanguage::en, all)),
              (std::vector<int> {1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(VornSuiteQuickActionsCatalogueTest, CountsDecorateTheThawAndKillChips)
{
    const auto all = [](App) { return true; };
    struct Case {
        std::optional<std::int64_t> frozen;
        std::optional<std::int64_t> problematic;
        VornLanguage language;
        // Empty means that action 2 must be missing from the list altogether.
        std::optional<std::string> thawTitle;
        std::string killTitle;
        // Expected for action 4; the other actions must never be emphasized.
        bool emphasized;
    };
    // Missing, zero and negative counts behave alike: no thaw action, and a kill title without
    // number or emphasis. A positive count is appended in parentheses with no digit grouping, so
    // 12345 gives "(12345)" in Turkish too.
    const std::vector<Case> cases {
        {std::nullopt, std::nullopt, VornLanguage::en, std::nullopt, "Kill Frozen", false},
        {0, 0, VornLanguage::en, std::nullopt, "Kill Frozen", false},
        {3, 2, VornLanguage::en, "Thaw Apps (3)", "Kill Frozen (2)", true},
        {3, 12345, VornLanguage::tr, "Donukları Uyandır (3)", "Donmuşları Öldür (12345)", true},
        {-4, -1, VornLanguage::tr, std::nullopt, "Donmuşları Öldür", false},
    };
    for (const Case& c : cases) {
        const auto actions = VornSuiteQuickActions::visibleActions(App::vornKelo, c.frozen, c.problematic, false,
                                                                   c.language, all);
        // Stays empty if action 2 never turns up, so the single comparison after the loop covers
        // both its absence and its title.
        std::optional<std::string> thaw;
        for (const auto& action : actions) {
            if (action.number == 2) {
                thaw = action.title;
            }
            if (action.number == 4) {
                EXPECT_EQ(action.title, c.killTitle);
                EXPECT_EQ(action.emphasized, c.emphasized);
            } else {
                EXPECT_FALSE(action.emphasized);
            }
        }
        EXPECT_EQ(thaw, c.thawTitle);
    }
    const auto turkish = VornSuiteQuickActions::visibleActions(App::vornKelo, std::nullopt, std::nullopt, false,
                                                               VornLanguage::tr, all);
    // Without a frozen count action 2 is missing, but 1 is still first and 9 still last.
    EXPECT_EQ(turkish.front().tooltip, "Arka planda VornHeap akıllı bellek rahatlatmayı çalıştır");
    EXPECT_EQ(turkish.back().title, "Sıcaklık & Fan");
}

TEST(VornSuiteQuickActionsCatalogueTest, AvailabilityAsksTheToolFirstAndTheInstallationOnlyWithoutOne)
{
    QuickActionsRuntime runtime;
    runtime.installed.insert(App::vornGauge);
    std::vector<App> toolAsked;
    // The predicate keeps using the runtime and the callback after this call, so both lists below
    // grow as it is asked.
    const auto available = VornSuiteQuickActions::availability(runtime, [&](App app) {
        toolAsked.push_back(app);
        return app == App::vornHeap;
    });
    EXPECT_TRUE(available(App::vornHeap));
    // The tool's yes settles the question without a lookup of the installation.
    EXPECT_EQ(runtime.installedQueries, 0);
    EXPECT_FALSE(available(App::vornReap));
    EXPECT_TRUE(available(App::vornGauge));
    // One lookup each for VornReap and VornGauge, the two apps for which the tool said no.
    EXPECT_EQ(runtime.installedQueries, 2);
    EXPECT_EQ(toolAsked, (std::vector<App> {App::vornHeap, App::vornReap, App::vornGauge}));
}

TEST(VornSuiteQuickActionsCatalogueTest, EveryKindTakesThePathOfItsStyleAndWindowKindsOpenAtTheFrontOnlyForOpenUI)
{
    // A frozen count of 1 makes the thaw action visible, so that all nine kinds are checked.
    const auto actions = VornSuiteQuickActions::visibleActions(App::vornKelo, 1, 1, false, VornLanguage::en,
                                                               [](App) { return true; });
    ASSERT_EQ(actions.size(), 9u);
    for (const auto& action : actions) {
        EXPECT_EQ(VornSuiteCommandKinds::owningApp(action.kind), action.target) << action.number;
        const auto style = VornSuiteCommandKinds::executionStyle(action.kind);
        // Checked in both directions: an openUI kind must come to the front, and a kind of another
        // style must not.
        EXPECT_EQ(action.bringToFront, style == VornSuiteCommandExecutionStyle::openUI) << action.number;
    }
    const std::set<int> headless {1, 2, 4};
    for (const auto& action : actions) {
        // Numbers missing from the set are checked too, so a window kind wrongly marked as
        // headless would fail here.
        EXPECT_EQ(VornSuiteCommandKinds::isHeadlessFeature(action.kind), headless.contains(action.number));
    }
}

class VornSuiteQuickActionDispatchTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        bus = std::make_unique<VornSuiteCommandBus>(root() / "shared");
        // Collects the app name from each command signal, so a test can tell a signalled hand-over
        // from a mere slot write.
        signals = notifier.observe(VornSuiteSignals::command, [this](const std::string& app) { announced.push_back(app); });
        // Must follow the creation of the bus, which makeDispatcher dereferences.
        dispatcher = makeDispatcher(notifier);
    }
    // Builds a dispatcher whose sender only records the request and returns nextResult. It takes
    // the notifier as a parameter so that a test can swap in one that fails.
    std::unique_ptr<VornSuiteQuickActionDispatcher> makeDispatcher(VornSuiteNotifier& with)
    {
        return std::make_unique<VornSuiteQuickActionDispatcher>(
            *bus, with, runtime, clock, [this](const VornSuiteCommandSender::Request& request) {
                requests.push_back(request);
                return nextResult;
            });
    }
    bool slotExists(App app) const { return std::filesystem::exists(bus->slotPath(app)); }
    // Reads the file directly instead of going through the bus, so looking at a command does not
    // consume it.
    VornSuiteCommandEnvelope slot(App app) const
    {
        return VornSuiteCommandEnvelope::decode(VornTestFiles::readText(bus->slotPath(app)));
    }
    // Returns the texts reported before the trigger call ends. The callback refers to a local
    // list, so it must not run after this method has returned; a test that delays the report
    // passes its own callback.
    std::vector<std::string> trigger(int number, VornLanguage language = VornLanguage::en)
    {
        std::vector<std::string> said;
        dispatcher->trigger(actionNumber(number), App::vornKelo, language,
                            [&](const std::string& text) { said.push_back(text); });
        return said;
    }

    // Members are destroyed in reverse order, so the clock, notifier and runtime outlive the bus
    // and the dispatcher built on them.
    ManualClock clock;
    VornSuiteLocalNotifier notifier;
    QuickActionsRuntime runtime;
    std::unique_ptr<VornSuiteCommandBus> bus;
    std::unique_ptr<VornSuiteQuickActionDispatcher> dispatcher;
    VornSuiteNotifier::Token signals {};
    std::vector<std::string> announced;
    std::vector<VornSuiteCommandSender::Request> requests;
    // What the recording sender answers; set it before triggering.
    VornSuiteCommandResult nextResult;
};

TEST_F(VornSuiteQuickActionDispatchTest, HeadlessPathReportsTheSummaryOrItsOwnText)
{
    struct Case {
        int action;
        bool succeeded;
        std::string summary;
        VornLanguage language;
        std::string reported;
    };
    // A summary from the sender is reported word for word, whatever the result. With an empty one
    // the dispatcher supplies its own text, chosen by success, action and language.
    const std::vector<Case> cases {
        {1, true, "", VornLanguage::en, "Sent Smart RAM Offload to VornHeap"},
        {1, true, "Sent heapSmartOffload silently to running VornHeap.", VornLanguage::en,
         "Sent heapSmartOffload silently to running VornHeap."},
        {2, true, "", VornLanguage::tr, "VornHeap tüm donukları uyandırma komutu gönderildi"},
        {4, false, "", VornLanguage::tr, "VornReap CLI bulunamadı"},
        {4, false, "", VornLanguage::en, "VornReap CLI is unavailable"},
        {4, false, "VornReap CLI not found and app is not running in background.", VornLanguage::en,
         "VornReap CLI not found and app is not running in background."},
    };
    for (const Case& c : cases) {
        // Reset first so that no field carries over from the previous case.
        nextResult = {};
        nextResult.succeeded = c.succeeded;
        nextResult.summary = c.summary;
        EXPECT_EQ(trigger(c.action, c.language), std::vector<std::string> {c.reported}) << c.action;
    }
    ASSERT_EQ(requests.size(), cases.size());
    // Index 3 is the first case with action 4, the failing Turkish one.
    const auto& request = requests[3];
    EXPECT_EQ(request.kind, Kind::reapAllFrozen);
    EXPECT_EQ(request.from, App::vornKelo);
    EXPECT_EQ(request.to, App::vornReap);
    EXPECT_FALSE(request.targetPID || request.targetName || request.payload);
    EXPECT_FALSE(request.launchIfNeeded);
    EXPECT_FALSE(request.bringToFront);
    // The headless path never touches the slot itself: the sender decides the road.
    EXPECT_FALSE(slotExists(App::vornReap));
    EXPECT_TRUE(announced.empty());
}

TEST_F(VornSuiteQuickActionDispatchTest, HeadlessReportWaitsForTheRunnerAndComesOnceWithoutACallbackNothing)
{
    // Holds the work and its completion for each trigger, so the test decides when either of them
    // runs.
    std::vector<std::pair<std::function<VornSuiteCommandResult()>, std::function<void(VornSuiteCommandResult)>>> queued;
    dispatcher = std::make_unique<VornSuiteQuickActionDispatcher>(
        *bus, notifier, runtime, clock,
        [this](const VornSuiteCommandSender::Request& request) {
            requests.push_back(request);
            return nextResult;
        },
        [&](auto work, auto done) { queued.emplace_back(std::move(work), std::move(done)); });
    nextResult.succeeded = true;
    // Becomes queued[0] and is never run, since its callback refers to a list that is gone once
    // the helper returns.
    const std::vector<std::string> said = trigger(1);
    dispatcher->trigger(actionNumber(4), App::vornKelo, VornLanguage::en, {});
    EXPECT_TRUE(said.empty());
    // Even the sender call is part of the queued work, so nothing has gone out yet.
    EXPECT_TRUE(requests.empty());
    ASSERT_EQ(queued.size(), 2u);
    std::vector<std::string> later;
    dispatcher->trigger(actionNumber(1), App::vornKelo, VornLanguage::en, [&](const std::string& t) { later.push_back(t); });
    // The inner call runs the sender and yields its result; the outer one passes that result to
    // the completion, which reports it.
    queued[2].second(queued[2].first());
    EXPECT_EQ(later, std::vector<std::string> {"Sent Smart RAM Offload to VornHeap"});
    // Without a callback the command still goes out.
    queued[1].second(queued[1].first());
    // The queue was run out of order, 2 and then 1, so the kill request comes last although it was
    // triggered earlier. The entry at index 0 sent nothing.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests.back().kind, Kind::reapAllFrozen);
}

TEST_F(VornSuiteQuickActionDispatchTest, WindowActionToARunningSiblingIsWrittenAnnouncedAndActivatedOnlyForOpenUI)
{
    runtime.running.insert(App::vornReap);
    EXPECT_EQ(trigger(5), std::vector<std::string> {"VornReap window targeter activated"});
    EXPECT_EQ(announced, std::vector<std::string> {"VornReap"});
    // Action 5 does not ask for the front, so the running app gets the signal but no activation.
    EXPECT_TRUE(runtime.activated.empty());
    const auto written = slot(App::vornReap);
    EXPECT_EQ(written.kind, Kind::reapOpenCrosshair);
    EXPECT_EQ(written.sourceApp, App::vornKelo);
    EXPECT_EQ(written.targetApp, App::vornReap);
    EXPECT_FALSE(written.targetPID || written.targetName || written.payload);
    // Compared in whole seconds, so a fraction lost in the stored form does not matter.
    EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(written.timestamp),
              std::chrono::floor<std::chrono::seconds>(clock.now()));

    EXPECT_EQ(trigger(7, VornLanguage::tr), std::vector<std::string> {"VornReap 24 Saatlik Analiz açılıyor"});
    EXPECT_EQ(runtime.activated, std::vector<App> {App::vornReap});
    EXPECT_EQ(announced.size(), 2u);
    // The second command has replaced the first in the same slot, with an id of its own.
    const auto second = slot(App::vornReap);
    EXPECT_EQ(second.kind, Kind::reapOpenAnalytics24h);
    EXPECT_NE(second.id, written.id);
    // A running app is signalled, never started again.
    EXPECT_TRUE(runtime.opened.empty());
}

TEST_F(VornSuiteQuickActionDispatchTest, WindowActionToAnInstalledSiblingOpensItWithoutASignal)
{
    runtime.installed.insert(App::vornGauge);
    EXPECT_EQ(trigger(9), std::vector<std::string> {"Opening VornGauge Thermals & Power"});
    EXPECT_TRUE(slotExists(App::vornGauge));
    EXPECT_EQ(bus->slotPath(App::vornGauge).filename(), "vorngauge-cmd.json");
    // The app is not running, so there is nobody to signal: the command waits in the slot while
    // the app is started.
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(trigger(8), std::vector<std::string> {"Toggled VornGauge Floating HUD"});
    // Both actions start the app, but only 9 asks for the front; the HUD toggle passes false.
    EXPECT_EQ(runtime.opened, (std::vector<std::pair<App, bool>> {{App::vornGauge, true}, {App::vornGauge, false}}));
    EXPECT_EQ(slot(App::vornGauge).kind, Kind::gaugeToggleHUD);
}

TEST_F(VornSuiteQuickActionDispatchTest, WindowActionReportsFailureWheneverNothingWasHandedOver)
{
    // Neither running nor installed: nothing written.
    EXPECT_EQ(trigger(3), std::vector<std::string> {"VornHeap is not installed"});
    // The availability check comes before the write, so an absent app leaves no stale command
    // behind.
    EXPECT_FALSE(slotExists(App::vornHeap));
    EXPECT_EQ(trigger(3, VornLanguage::tr), std::vector<std::string> {"VornHeap kurulu değil"});

    // The start request cannot be made: the slot stays, but no success is claimed.
    runtime.installed.insert(App::vornHeap);
    runtime.openSucceeds = false;
    EXPECT_EQ(trigger(3), std::vector<std::string> {"VornHeap is not installed"});
    // The slot is written before the start is attempted, and a failed start does not take it back.
    EXPECT_TRUE(slotExists(App::vornHeap));
    runtime.openSucceeds = true;

    // The entry vanished between the two lookups.
    runtime.installed.insert(App::vornGauge);
    runtime.entryVanishes.insert(App::vornGauge);
    // Earlier lookups have already raised the counter. Without the reset the first lookup would
    // fail too, and no slot would be written.
    runtime.installedQueries = 0;
    EXPECT_EQ(trigger(9), std::vector<std::string> {"VornGauge is not installed"});
    EXPECT_TRUE(slotExists(App::vornGauge));
    // The one recorded attempt is the refused VornHeap start above; the vanished entry stopped
    // VornGauge before any start.
    EXPECT_EQ(runtime.opened.size(), 1u);

    // A running sibling that cannot be told has not received the command.
    DeadNotifier dead;
    dispatcher = makeDispatcher(dead);
    runtime.running.insert(App::vornReap);
    // The text differs from the one for a missing app, because here the app runs and it is the
    // signal that failed.
    EXPECT_EQ(trigger(6), std::vector<std::string> {"Failed to send command to VornReap."});
    EXPECT_EQ(trigger(6, VornLanguage::tr), std::vector<std::string> {"VornReap uygulamasına komut gönderilemedi."});
    EXPECT_TRUE(runtime.activated.empty());
}

TEST_F(VornSuiteQuickActionDispatchTest, AnUnwritableSlotFolderIsReportedAndNothingIsAnnounced)
{
    std::filesystem::create_directories(root() / "shared");
    // A plain file takes the folder's name, so the folder cannot be created and the write has to
    // fail.
    VornTestFiles::writeText(root() / "shared" / "Commands", "not a folder");
    runtime.running.insert(App::vornReap);
    // Called directly to see the outcome value, which the reported text does not reveal.
    EXPECT_EQ(dispatcher->sendToInterface(Kind::reapToggleQuickHUD, App::vornKelo, App::vornReap, false),
              Outcome::writeFailed);
    // A failed write shares the text for an app that is not installed, although the app is running
    // here.
    EXPECT_EQ(trigger(6), std::vector<std::string> {"VornReap is not installed"});
    EXPECT_TRUE(announced.empty());
    EXPECT_TRUE(runtime.activated.empty());
}

TEST_F(VornSuiteQuickActionDispatchTest, TheRealSenderCarriesTheHeadlessKindsToARunningSibling)
{
    VornSuiteCommandSender sender(*bus, notifier, runtime, clock);
    // The recording sender is replaced by a real one on the same bus, notifier and runtime, so
    // slot and signal can be checked from end to end.
    dispatcher = std::make_unique<VornSuiteQuickActionDispatcher>(
        *bus, notifier, runtime, clock, [&](const VornSuiteCommandSender::Request& request) {
            return sender.execute(request, {}, VornSuiteQuickActionDispatcher::headlessTimeoutSeconds);
        });
    // The expected texts are the sender's own summaries, so the process-wide language is fixed to
    // English first.
    VornLanguages::setCurrent(VornLanguage::en);
    EXPECT_EQ(trigger(2), std::vector<std::string> {"VornHeap CLI not found and app is not running in background."});
    // With neither a CLI nor a running app the sender gives up before writing, so no command is
    // left for a later start.
    EXPECT_FALSE(slotExists(App::vornHeap));
    runtime.running.insert(App::vornHeap);
    EXPECT_EQ(trigger(2), std::vector<std::string> {"Sent heapThawAll silently to running VornHeap."});
    EXPECT_EQ(slot(App::vornHeap).kind, Kind::heapThawAll);
    // Exactly one signal: the failed first attempt announced nothing.
    EXPECT_EQ(announced, std::vector<std::string> {"VornHeap"});
}

} // namespace
