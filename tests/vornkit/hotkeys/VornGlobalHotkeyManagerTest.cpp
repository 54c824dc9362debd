/*
 * Drives the global hotkey manager without the system service or a real main thread. The fake
 * backend records registrations and keeps the handler the manager installs; a test presses a key
 * by calling that handler, which queues a task in mainQueue. Actions run when the test drains the
 * queue, so a test can unregister a hotkey or destroy the manager between a press and its action.
 */
#include "vornkit/hotkeys/VornGlobalHotkeyManager.h"

#include <deque>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Behaves like the system service: refuses taken combinations, hands back the identity with each press.
class FakeHotkeyBackend final : public VornHotkeyBackend {
public:
    // Kept outside the backend because the manager owns the backend, while tests still need to
    // read the records and call the handler.
    struct Log {
        std::vector<std::pair<VornHotkeyDescriptor, VornHotkeyIdentity>> registered;
        std::vector<Handle> unregistered;
        std::set<std::uint32_t> takenKeyCodes;
        PressHandler handler;
    };

    explicit FakeHotkeyBackend(Log& log) : m_log(log) {}

    void installHandler(PressHandler handler) override { m_log.handler = std::move(handler); }

    std::optional<Handle> registerHotkey(const VornHotkeyDescriptor& descriptor, VornHotkeyIdentity identity) override
    {
        // Matches on the key code alone, so a taken key is refused with whatever modifiers.
        // Returning here adds no record and uses up no handle.
        if (m_log.takenKeyCodes.count(descriptor.keyCode) != 0) {
            return std::nullopt;
        }
        m_log.registered.emplace_back(descriptor, identity);
        // The size is taken after the append, so the first accepted hotkey gets handle 101 and the
        // second 102. Handles therefore differ from the manager's ids, which start at 1.
        return 100 + m_log.registered.size();
    }

    void unregisterHotkey(Handle handle) override { m_log.unregistered.push_back(handle); }

private:
    Log& m_log;
};

class VornGlobalHotkeyManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The second argument stands in for the main thread: it stores each task instead of
        // running it.
        manager = std::make_unique<VornGlobalHotkeyManager>(
            std::make_unique<FakeHotkeyBackend>(log), [this](std::function<void()> task) { mainQueue.push_back(std::move(task)); });
    }

    std::int32_t press(std::uint32_t id, std::uint32_t signature = VornHotkeyIdentity::vornSignature)
    {
        // The identity lives on this stack frame, so the handler may use the pointer during the
        // call but must not keep it for the queued task.
        const VornHotkeyIdentity identity{signature, id};
        return log.handler(&identity);
    }

    void runMainQueue()
    {
        while (!mainQueue.empty()) {
            // The task leaves the queue before it runs, so one that queues further work cannot
            // disturb the entry being executed.
            auto task = std::move(mainQueue.front());
            mainQueue.pop_front();
            task();
        }
    }

    // The action holds a reference, so the counter must outlive every run of it.
    std::function<void()> counting(int& counter)
    {
        return [&counter] { ++counter; };
    }

    static constexpr VornHotkeyDescriptor shiftControlOptionP{0x23, VornHotkeyDescriptor::shiftFlag |
                                                                        VornHotkeyDescriptor::controlFlag |
                                                                        VornHotkeyDescriptor::optionFlag};
    // Members are destroyed in reverse order, so the manager and its backend go first, while the
    // log and queue they refer to still exist.
    FakeHotkeyBackend::Log log;
    std::deque<std::function<void()>> mainQueue;
    std::unique_ptr<VornGlobalHotkeyManager> manager;
};

TEST_F(VornGlobalHotkeyManagerTest, InstallsItsHandlerWhenCreated)
{
    EXPECT_TRUE(static_cast<bool>(log.handler));
}

TEST_F(VornGlobalHotkeyManagerTest, NumbersFromOneAndARefusedRegistrationUsesUpItsNumber)
{
    log.takenKeyCodes = {0x0C};
    EXPECT_EQ(manager->registerHotkey(shiftControlOptionP, [] {}), std::optional<std::uint32_t>(1));
    EXPECT_EQ(manager->registerHotkey({0x0C, VornHotkeyDescriptor::cmdShiftFlag}, [] {}), std::nullopt);
    EXPECT_EQ(manager->registerHotkey({0x0D, VornHotkeyDescriptor::cmdOptionFlag}, [] {}), std::optional<std::uint32_t>(3));

    ASSERT_EQ(log.registered.size(), 2u);
    EXPECT_EQ(log.registered[0].first, shiftControlOptionP);
    EXPECT_EQ(log.registered[0].second, (VornHotkeyIdentity{0x564F524E, 1}));
    // The refused attempt spent number 2 without being recorded, so the second record carries id
    // 3.
    EXPECT_EQ(log.registered[1].second.id, 3u);
}

TEST_F(VornGlobalHotkeyManagerTest, RunsTheActionOnTheMainThreadAfterTheHandlerReturned)
{
    int pressed = 0;
    const auto id = manager->registerHotkey(shiftControlOptionP, counting(pressed));
    ASSERT_TRUE(id);

    EXPECT_EQ(press(*id), VornHotkeyBackend::vornHotkeyEventHandled);
    // Still zero: the handler reports the event as handled before the action has run.
    EXPECT_EQ(pressed, 0);
    runMainQueue();
    EXPECT_EQ(pressed, 1);
}

TEST_F(VornGlobalHotkeyManagerTest, DeliversEachPressToItsOwnAction)
{
    int first = 0;
    int second = 0;
    const auto a = manager->registerHotkey(shiftControlOptionP, counting(first));
    const auto b = manager->registerHotkey({0x0C, VornHotkeyDescriptor::cmdShiftFlag}, counting(second));
    ASSERT_TRUE(a && b);

    (void)press(*b);
    (void)press(*b);
    runMainQueue();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 2);
}

TEST_F(VornGlobalHotkeyManagerTest, LeavesEventsOfAnotherSignatureOrWithoutIdentityToTheNextHandler)
{
    int pressed = 0;
    const auto id = manager->registerHotkey(shiftControlOptionP, counting(pressed));
    ASSERT_TRUE(id);

    // The id is a registered one, so the signature alone must make the manager decline the event.
    EXPECT_EQ(press(*id, 0x4F544852 /* "OTHR" */), VornHotkeyBackend::vornHotkeyEventNotHandled);
    EXPECT_EQ(log.handler(nullptr), VornHotkeyBackend::vornHotkeyEventNotHandled);
    EXPECT_TRUE(mainQueue.empty());
    EXPECT_EQ(pressed, 0);
}

TEST_F(VornGlobalHotkeyManagerTest, APressQueuedBeforeUnregisteringDoesNothing)
{
    int pressed = 0;
    const auto id = manager->registerHotkey(shiftControlOptionP, counting(pressed));
    ASSERT_TRUE(id);

    (void)press(*id);
    // The press is already queued here, so the task has to look up the registration when it runs,
    // not when it was queued.
    manager->unregister(*id);
    runMainQueue();
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(log.unregistered, std::vector<VornHotkeyBackend::Handle>{101});
}

TEST_F(VornGlobalHotkeyManagerTest, UnregisteringAnUnknownIdChangesNothing)
{
    int pressed = 0;
    const auto id = manager->registerHotkey(shiftControlOptionP, counting(pressed));
    ASSERT_TRUE(id);

    // The first id is 1, so this asks for 8, which was never handed out. The backend must not be
    // called for it.
    manager->unregister(*id + 7);
    EXPECT_TRUE(log.unregistered.empty());
    (void)press(*id);
    runMainQueue();
    EXPECT_EQ(pressed, 1);
}

TEST_F(VornGlobalHotkeyManagerTest, UnregisterAllReleasesEverythingAndNumberingContinues)
{
    int pressed = 0;
    const auto a = manager->registerHotkey(shiftControlOptionP, counting(pressed));
    const auto b = manager->registerHotkey({0x0C, VornHotkeyDescriptor::cmdShiftFlag}, counting(pressed));
    ASSERT_TRUE(a && b);

    manager->unregisterAll();
    EXPECT_EQ(log.unregistered, (std::vector<VornHotkeyBackend::Handle>{101, 102}));
    (void)press(*a);
    runMainQueue();
    EXPECT_EQ(pressed, 0);

    // Ids 1 and 2 are free again but not reused, so a late press carrying an old id cannot reach a
    // newer action.
    EXPECT_EQ(manager->registerHotkey(shiftControlOptionP, [] {}), std::optional<std::uint32_t>(3));
}

TEST_F(VornGlobalHotkeyManagerTest, AnActionMayUnregisterItself)
{
    int pressed = 0;
    // Declared before registering so the action can capture it by reference. It is filled in by
    // the time the action reads it, because actions wait for runMainQueue.
    std::optional<std::uint32_t> id;
    id = manager->registerHotkey(shiftControlOptionP, [&] {
        ++pressed;
        manager->unregister(*id);
    });
    ASSERT_TRUE(id);

    (void)press(*id);
    (void)press(*id);
    // Both presses are queued before either runs. The first task counts and unregisters, the
    // second finds no registration, so the count stays at 1. The manager has to cope with an
    // action being removed while it is executing.
    runMainQueue();
    EXPECT_EQ(pressed, 1);
}

TEST_F(VornGlobalHotkeyManagerTest, ATaskThatOutlivesTheManagerDoesNothing)
{
    int pressed = 0;
    const auto id = manager->registerHotkey(shiftControlOptionP, counting(pressed));
    ASSERT_TRUE(id);

    (void)press(*id);
    auto handler = log.handler;
    // The queued task survives in mainQueue, so it must notice that the manager is gone rather
    // than use it.
    manager.reset();
    runMainQueue();
    EXPECT_EQ(pressed, 0);
}

} // namespace
