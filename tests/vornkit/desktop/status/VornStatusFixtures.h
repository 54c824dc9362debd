#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QApplication>

#include "ManualClock.h"
#include "VornTestEnvironment.h"
#include "vornkit/suite/VornSuiteAppRuntime.h"
#include "vornkit/suite/VornSuiteCommandBus.h"
#include "vornkit/suite/VornSuiteLocalNotifier.h"
#include "vornkit/suite/VornSuiteQuickActions.h"
#include "vornkit/suite/VornSuiteQuickActionDispatcher.h"

namespace VornStatusFixtures {

// The platform counts only on the first call, which builds the application. Passing null leaves
// the environment's own choice in place.
inline QApplication& application(const char* platform = "offscreen")
{
    // QApplication keeps referring to argc and argv for as long as it lives, so they must be
    // static too.
    static int argc = 1;
    static char name[] = "test_vornkit_desktop_status";
    static char* argv[] = {name, nullptr};
    if (platform) {
        qputenv("QT_QPA_PLATFORM", platform);
    }
    // Never destroyed: Qt's own globals may be gone by the time static objects are.
    static QApplication* const app = new QApplication(argc, argv);
    return *app;
}

// A machine where the test decides which siblings run and are installed.
class FakeRuntime final : public VornSuiteAppRuntime {
public:
    std::set<VornSuiteApp> running;
    std::set<VornSuiteApp> installed;
    std::vector<VornSuiteApp> activated;
    std::vector<std::pair<VornSuiteApp, bool>> opened;

    std::optional<std::filesystem::path> installedEntry(VornSuiteApp app) const override
    {
        return installed.contains(app) ? std::optional<std::filesystem::path>("/entry.desktop") : std::nullopt;
    }
    bool isRunning(VornSuiteApp app) const override { return running.contains(app); }
    // Records the call and succeeds even for an app that is not in `running`; opening one likewise
    // does not add it there. A test changes the sets itself.
    bool activate(VornSuiteApp app) override
    {
        activated.push_back(app);
        return true;
    }
    bool open(VornSuiteApp app, const std::filesystem::path&, bool activates) override
    {
        opened.emplace_back(app, activates);
        return true;
    }
};

// A temporary home with a real command folder, an in-process notifier, a fake machine and a fake sender.
class StatusTest : public VornTempHomeTest {
protected:
    // The order matters: the base class prepares the home that root() lies in, and the bus must
    // exist before the dispatcher is given it.
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        application();
        bus = std::make_unique<VornSuiteCommandBus>(root() / "shared");
        commandToken = notifier.observe(VornSuiteSignals::command, [this](const std::string& app) { announced.push_back(app); });
        dispatcher = std::make_shared<VornSuiteQuickActionDispatcher>(
            *bus, notifier, runtime, clock, [this](const VornSuiteCommandSender::Request& request) {
                // Nothing is sent: the request is kept and the caller gets whatever `nextResult`
                // holds at that moment, so set it before dispatching.
                requests.push_back(request);
                return nextResult;
            });
    }
    void TearDown() override
    {
        // The observer writes into this fixture, so it is removed before the fixture goes away.
        notifier.removeObserver(commandToken);
        VornTempHomeTest::TearDown();
    }
    bool slotExists(VornSuiteApp app) const { return std::filesystem::exists(bus->slotPath(app)); }
    VornSuiteQuickActions::Availability availableOnly(std::set<VornSuiteApp> apps) const
    {
        // The set is captured by value, because the returned function outlives the parameter.
        return [apps](VornSuiteApp app) { return apps.contains(app); };
    }

    // Members are destroyed in reverse order, so the fixture lets go of the dispatcher before the
    // bus, runtime, notifier and clock it was built with.
    ManualClock clock;
    VornSuiteLocalNotifier notifier;
    FakeRuntime runtime;
    std::unique_ptr<VornSuiteCommandBus> bus;
    std::shared_ptr<VornSuiteQuickActionDispatcher> dispatcher;
    VornSuiteNotifier::Token commandToken {};
    std::vector<std::string> announced;
    std::vector<VornSuiteCommandSender::Request> requests;
    VornSuiteCommandResult nextResult;
    std::vector<std::string> feedback;
};

} // namespace VornStatusFixtures
