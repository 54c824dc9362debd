/*
 * Drives a command mailbox that keeps one JSON file per target app, using real files below a
 * temporary root. The fixture builds a bus there; a test enqueues a command, often alters the slot
 * or its folder on disk, then peeks or consumes with an explicit current time and an age limit of
 * 25 seconds. Peek has to leave the slot as it is, while consume also clears away slots whose
 * content it rejects. The last two tests run the listener on hand-fired timers, a manual clock and
 * a local notifier, so no test waits for real time.
 */
#include "vornkit/suite/VornSuiteCommandBus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ManualClock.h"
#include "VornTestEnvironment.h"
#include "vornkit/suite/VornSuiteLocalNotifier.h"
#include "vornkit/suite/VornSuiteSharedFolder.h"

namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

// Used both as the command's timestamp and as the reader's current time, which makes ages exact
// and independent of the machine's clock.
const TimePoint stamp = TimePoint(std::chrono::seconds(1'772'360'130)); // 2026-03-01T10:15:30Z

// The random id makes each call a distinct command even with equal stamps. That matters because
// the bus refuses a command that has already run.
VornSuiteCommandEnvelope command(TimePoint when = stamp, VornSuiteApp target = VornSuiteApp::vornKelo)
{
    return {VornUUID::random(), when, VornSuiteApp::vornReap, target, VornSuiteCommandKind::keloLockVault,
            std::nullopt, std::nullopt, std::nullopt};
}

// Fires scheduled timers only when the test says so.
class ManualTimers final : public VornTimerPort {
public:
    // An entry adds itself to the owner's list when built and removes itself when destroyed, so
    // the list mirrors the timers still held. The owner must therefore outlive its entries; the
    // tests ensure this by declaring the timers before the listener.
    struct Entry : Timer {
        explicit Entry(ManualTimers& owner, std::function<void()> tick) : owner(owner), tick(std::move(tick)) { owner.live.push_back(this); }
        ~Entry() override { std::erase(owner.live, this); }
        ManualTimers& owner;
        std::function<void()> tick;
    };
    // The caller owns the returned timer, and destroying it is what cancels it. The interval is
    // recorded but never waited for.
    std::unique_ptr<Timer> scheduleRepeating(std::chrono::milliseconds interval, std::function<void()> onTick) override
    {
        lastInterval = interval;
        return std::make_unique<Entry>(*this, std::move(onTick));
    }
    void fireAll()
    {
        // A tick may destroy its own timer or another one, which changes the live list, so the
        // loop walks a snapshot. Timers scheduled during the pass are not fired until the next
        // call.
        const auto copy = live;
        for (Entry* entry : copy) {
            // The snapshot may hold pointers to entries destroyed by an earlier tick. Comparing
            // addresses with the live list avoids dereferencing them.
            if (std::find(live.begin(), live.end(), entry) != live.end()) {
                entry->tick();
            }
        }
    }
    // Non-owning pointers; the entries belong to whoever scheduled them.
    std::vector<Entry*> live;
    std::chrono::milliseconds lastInterval {0};
};

class VornSuiteCommandBusTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        // Tests that need this folder before the first enqueue create it themselves.
        base = root() / "shared";
        bus = std::make_unique<VornSuiteCommandBus>(base);
    }
    std::filesystem::path slot() const { return bus->slotPath(VornSuiteApp::vornKelo); }

    std::filesystem::path base;
    std::unique_ptr<VornSuiteCommandBus> bus;
};

TEST_F(VornSuiteCommandBusTest, EnqueueCreatesPrivateFolderAndSlotAndReplacesAWaitingCommand)
{
    EXPECT_EQ(slot(), base / "Commands" / "vornkelo-cmd.json");
    const auto first = command();
    const auto second = command(stamp + 1s);
    ASSERT_TRUE(bus->enqueue(first));
    EXPECT_EQ(VornTestFiles::modeOf(base / "Commands"), 0700u);
    EXPECT_EQ(VornTestFiles::modeOf(slot()), 0600u);
    // There is no queue: the second write replaces the first command, which is lost.
    ASSERT_TRUE(bus->enqueue(second));
    // At this time the first command would be 2 seconds old and still acceptable, so getting the
    // second one proves replacement rather than expiry.
    EXPECT_EQ(bus->consumePendingCommand(VornSuiteApp::vornKelo, stamp + 2s, 25), second);
    EXPECT_FALSE(std::filesystem::exists(slot()));
}

TEST_F(VornSuiteCommandBusTest, DefaultFolderIsUnderTheSuiteDataFolder)
{
    EXPECT_EQ(VornSuiteCommandBus().commandsDirectory(), dataHome() / "ZarquelOn" / "SuiteTelemetry" / "Commands");
    EXPECT_EQ(VornSuiteCommandBus::notificationName(VornSuiteApp::vornKelo), "com.zarquelon.suite.command.vornkelo");
}

TEST_F(VornSuiteCommandBusTest, AgeWindowIsInclusiveAndTheFutureIsAllowedOnlyASmallSkew)
{
    struct Case {
        // The command's age as the reader sees it; a negative value means that the stamp lies in
        // the future.
        std::chrono::milliseconds nowMinusStamp;
        bool accepted;
    };
    // Each limit is tested on both sides: 25000 ms old passes and 25001 fails, 10000 ms ahead
    // passes and 10001 fails.
    for (const Case& c : {Case {25000ms, true}, Case {25001ms, false}, Case {0ms, true}, Case {-10000ms, true},
                          Case {-10001ms, false}, Case {-20000ms, false}}) {
        SCOPED_TRACE(c.nowMinusStamp.count());
        // A new command for each case, because a consumed one would be refused as a repeat
        // whatever its age.
        const auto sent = command();
        ASSERT_TRUE(bus->enqueue(sent));
        // Peek has to come first, since consume empties the slot. Both must reach the same
        // verdict.
        EXPECT_EQ(bus->peekPendingCommand(VornSuiteApp::vornKelo, stamp + c.nowMinusStamp, 25).has_value(), c.accepted);
        EXPECT_EQ(bus->consumePendingCommand(VornSuiteApp::vornKelo, stamp + c.nowMinusStamp, 25).has_value(), c.accepted);
        EXPECT_FALSE(std::filesystem::exists(slot()));
    }
}

TEST_F(VornSuiteCommandBusTest, StampsAtTheEdgesOfTheClockAreTooOldOrTooNewNotAnOverflow)
{
    // Near the smallest and largest points the clock can hold, "now minus stamp" leaves its range.
    const TimePoint earliest = TimePoint(std::chrono::seconds(-9'223'372'036)); // 1677-09-22T00:12:44Z
    const TimePoint latest = TimePoint(std::chrono::seconds(9'223'372'035));    // 2262-04-11T23:47:15Z
    // Each pair is the stamp, then the current time. For the first pair the age is 1,772,360,130 +
    // 9,223,372,036 = 10,995,732,166 seconds, more than a signed 64-bit nanosecond count can hold
    // (about 9,223,372,036). A wrapped result would turn negative and make a very old command look
    // like one from the future.
    for (const auto& [when, now] : {std::pair {earliest, stamp}, std::pair {latest, stamp}, std::pair {stamp, latest},
                                    std::pair {stamp, earliest}}) {
        ASSERT_TRUE(bus->enqueue(command(when)));
        EXPECT_FALSE(bus->peekPendingCommand(VornSuiteApp::vornKelo, now, 25));
        EXPECT_FALSE(bus->consumePendingCommand(VornSuiteApp::vornKelo, now, 25));
    }
}

TEST_F(VornSuiteCommandBusTest, ConsumeRemovesCommandsForOtherAppsAndBrokenFilesWhilePeekLeavesThem)
{
    ASSERT_TRUE(bus->enqueue(command(stamp, VornSuiteApp::vornShell)));
    // The file now carries one app's slot name but a command addressed to another, so the refusal
    // has to come from the target stored inside it.
    std::filesystem::rename(bus->slotPath(VornSuiteApp::vornShell), slot());
    EXPECT_FALSE(bus->peekPendingCommand(VornSuiteApp::vornKelo, stamp, 25));
    EXPECT_TRUE(std::filesystem::exists(slot()));
    EXPECT_FALSE(bus->consumePendingCommand(VornSuiteApp::vornKelo, stamp, 25));
    EXPECT_FALSE(std::filesystem::exists(slot()));

    // The mode is then set to 0600, as enqueue would leave it, so the broken JSON and not the file
    // mode is what is tested.
    VornTestFiles::writeText(slot(), "{\"id\": broken");
    ::chmod(slot().c_str(), 0600);
    EXPECT_FALSE(bus->consumePendingCommand(VornSuiteApp::vornKelo, stamp, 25));
    EXPECT_FALSE(std::filesystem::exists(slot()));
}

TEST_F(VornSuiteCommandBusTest, PeekThenConsumeGiveTheSameCommandAndItRunsOnce)
{
    const auto sent = command();
    ASSERT_TRUE(bus->enqueue(sent));
    EXPECT_EQ(bus->peekPendingCommand(VornSuiteApp::vornKelo, stamp, 25), sent);
    EXPECT_EQ(bus->consumePendingCommand(VornSuiteApp::vornKelo, stamp, 25), sent);
    EXPECT_FALSE(bus->consumePendingCommand(VornSuiteApp::vornKelo, stamp, 25));
}

TEST_F(VornSuiteCommandBusTest, ACopiedSlotCannotReplayACommandThatAlreadyRan)
{
    const auto sent = command();
    ASSERT_TRUE(bus->enqueue(sent));
    // The bytes must be saved before consuming, which deletes the file.
    const std::string copy = VornTestFiles::readText(slot());
    ASSERT_EQ(bus->consumePendingCommand(VornSuiteApp::vornKelo, stamp, 25), sent);

    ASSERT_TRUE(VornSuiteSharedFolder::writePrivate(slot(), copy));
    // The copy is 5 seconds old, well within the limit of 25, so age cannot explain the refusal:
    // the bus has to recognise the command as one it already handed out.
    EXPECT_FALSE(bus->consumePendingCommand(VornSuiteApp::vornKelo, stamp + 5s, 25));
    EXPECT_FALSE(std::filesystem::exists(slot()));
}

TEST_F(VornSuiteCommandBusTest, ASymlinkedSlotIsRefusedAndItsTargetLeftAlone)
{
    ASSERT_TRUE(bus->enqueue(command()));
    const auto target = root() / "elsewhere.json";
    // The linked file is a genuine command, which leaves the link itself as the reason for
    // refusal.
    std::filesystem::rename(slot(), target);
    std::filesystem::create_symlink(target, slot());

    EXPECT_FALSE(bus->peekPendingCommand(VornSuiteApp::vornKelo, stamp, 25));
    EXPECT_FALSE(bus->consumePendingCommand(VornSuiteApp::vornKelo, stamp, 25));
    // Tests for the link itself, because exists() would follow it to the target. Consume must
    // unlink the name and not touch the file behind it.
    EXPECT_FALSE(std::filesystem::is_symlink(slot()));
    EXPECT_TRUE(std::filesystem::exists(target));
}

TEST_F(VornSuiteCommandBusTest, AnOversizedSlotIsRefused)
{
    auto big = command();
    // The payload alone fills the limit, so the surrounding JSON pushes the file over it. Enqueue
    // still succeeds, as the size is enforced when reading.
    big.payload = std::string(VornSuiteCommandBus::maxSlotBytes, 'x');
    ASSERT_TRUE(bus->enqueue(big));
    EXPECT_FALSE(bus->consumePendingCommand(VornSuiteApp::vornKelo, stamp, 25));
    EXPECT_FALSE(std::filesystem::exists(slot()));

    auto fits = command();
    // Leaves 400 bytes for the other fields and the JSON syntax, which keeps the whole file within
    // the limit.
    fits.payload = std::string(VornSuiteCommandBus::maxSlotBytes - 400, 'x');
    ASSERT_TRUE(bus->enqueue(fits));
    EXPECT_EQ(bus->consumePendingCommand(VornSuiteApp::vornKelo, stamp, 25), fits);
}

TEST_F(VornSuiteCommandBusTest, ASlotOwnedBySomeoneElseIsRefused)
{
    ASSERT_TRUE(bus->enqueue(command()));
    // Changing a file's owner to another user needs root, so the two branches reach the same owner
    // mismatch from opposite sides.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(slot().c_str(), 4242, 4242), 0);
        EXPECT_FALSE(bus->peekPendingCommand(VornSuiteApp::vornKelo, stamp, 25));
        EXPECT_FALSE(bus->consumePendingCommand(VornSuiteApp::vornKelo, stamp, 25));
        EXPECT_FALSE(std::filesystem::exists(slot()));
    } else {
        // Without root no file of another user can be made; trusting another uid shows the check instead.
        bus->setTrustedOwner(::geteuid() + 1);
        // The slot's fate is not checked here, because the folder now has the wrong owner too, and
        // in that case the slot is left in place, as the next test shows.
        EXPECT_FALSE(bus->peekPendingCommand(VornSuiteApp::vornKelo, stamp, 25));
        EXPECT_FALSE(bus->consumePendingCommand(VornSuiteApp::vornKelo, stamp, 25));
    }
}

TEST_F(VornSuiteCommandBusTest, ACommandsFolderOwnedBySomeoneElseIsNotTrusted)
{
    ASSERT_TRUE(bus->enqueue(command()));
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((base / "Commands").c_str(), 4242, 4242), 0);
    } else {
        bus->setTrustedOwner(::geteuid() + 1);
    }
    EXPECT_FALSE(bus->consumePendingCommand(VornSuiteApp::vornKelo, stamp, 25));
    // Unlike a bad slot, a folder with the wrong owner stops consume before it removes anything.
    EXPECT_TRUE(std::filesystem::exists(slot()));
}

TEST_F(VornSuiteCommandBusTest, ACommandsFolderOpenToOthersIsTightenedByWriterAndReader)
{
    const auto folder = base / "Commands";
    std::filesystem::create_directories(folder);
    // An explicit chmod is needed because the umask limits the mode that create_directories gives.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const auto first = command();
    ASSERT_TRUE(bus->enqueue(first));
    EXPECT_EQ(VornTestFiles::modeOf(folder), 0700u);

    // Loosened again so that the reader's own tightening is tested apart from the writer's.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    EXPECT_EQ(bus->consumePendingCommand(VornSuiteApp::vornKelo, stamp, 25), first);
    EXPECT_EQ(VornTestFiles::modeOf(folder), 0700u);
}

TEST_F(VornSuiteCommandBusTest, AFolderPlantedAsASlotLeavesNothingBehind)
{
    const auto folder = base / "Commands";
    std::filesystem::create_directories(slot());
    // Repeated so that any side file left by an attempt would show up in the listing.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(bus->consumePendingCommand(VornSuiteApp::vornKelo, stamp, 25));
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // The planted folder keeps its name and nothing else appears beside it.
    EXPECT_EQ(names, std::vector<std::string>{"vornkelo-cmd.json"});
}

TEST_F(VornSuiteCommandBusTest, ASlotThatIsAFifoDoesNotHangTheReader)
{
    std::filesystem::create_directories(base / "Commands");
    // A plain open of a FIFO for reading blocks until a writer appears, and none ever does here,
    // so a reader that opens it that way would hang the test.
    ASSERT_EQ(::mkfifo(slot().c_str(), 0600), 0);
    EXPECT_FALSE(bus->peekPendingCommand(VornSuiteApp::vornKelo, stamp, 25));
    EXPECT_FALSE(bus->consumePendingCommand(VornSuiteApp::vornKelo, stamp, 25));
}

TEST_F(VornSuiteCommandBusTest, ALinkedCommandsFolderIsNotTrusted)
{
    const auto real = root() / "real";
    VornSuiteCommandBus elsewhere(real);
    // A second bus writes a valid command into the real folder, so the symlink is the only thing
    // wrong on the path that the first bus reads.
    ASSERT_TRUE(elsewhere.enqueue(command()));
    std::filesystem::create_directories(base);
    std::filesystem::create_directory_symlink(real / "Commands", base / "Commands");
    EXPECT_FALSE(bus->consumePendingCommand(VornSuiteApp::vornKelo, stamp, 25));
    EXPECT_TRUE(std::filesystem::exists(real / "Commands" / "vornkelo-cmd.json"));
}

TEST_F(VornSuiteCommandBusTest, ListenerRunsEachCommandOnceOnSignalsAndLooksOnceAfterStarting)
{
    VornSuiteLocalNotifier notifier;
    ManualTimers timers;
    ManualClock clock(stamp + 3s);
    std::vector<VornSuiteCommandEnvelope> handled;

    const auto early = command();
    ASSERT_TRUE(bus->enqueue(early));
    {
        // The listener lives in this inner scope, and leaving it is what ends the listening.
        auto listener = bus->startListening(VornSuiteApp::vornKelo, notifier, timers, clock,
                                            [&](const VornSuiteCommandEnvelope& e) { handled.push_back(e); });
        EXPECT_EQ(timers.lastInterval, VornSuiteCommandBus::initialPollDelay);
        timers.fireAll();
        ASSERT_EQ(handled.size(), 1u);
        EXPECT_EQ(handled[0], early);
        // The port schedules repeating timers, so the listener has to drop this one after its
        // first look.
        EXPECT_TRUE(timers.live.empty());

        const auto later = command(stamp + 3s);
        ASSERT_TRUE(bus->enqueue(later));
        // A signal naming another app must be ignored even though a command is already waiting.
        notifier.post(VornSuiteSignals::command, "VornShell");
        EXPECT_EQ(handled.size(), 1u);
        VornSuiteCommandBus::notify(notifier, VornSuiteApp::vornKelo);
        // The first signal consumes the command; the second finds an empty slot and must not call
        // the handler again.
        VornSuiteCommandBus::notify(notifier, VornSuiteApp::vornKelo);
        ASSERT_EQ(handled.size(), 2u);
        EXPECT_EQ(handled[1], later);
    }
    ASSERT_TRUE(bus->enqueue(command(stamp + 3s)));
    // The listener is gone, so the handler count stays at 2 although a fresh command is waiting.
    VornSuiteCommandBus::notify(notifier, VornSuiteApp::vornKelo);
    EXPECT_EQ(handled.size(), 2u);
}

TEST_F(VornSuiteCommandBusTest, ACommandWrittenLongBeforeListeningIsDiscarded)
{
    VornSuiteLocalNotifier notifier;
    ManualTimers timers;
    // Puts the listener 30 seconds after the stamp, past the age it accepts.
    ManualClock clock(stamp + 30s);
    int calls = 0;
    ASSERT_TRUE(bus->enqueue(command()));
    auto listener = bus->startListening(VornSuiteApp::vornKelo, notifier, timers, clock,
                                        [&](const VornSuiteCommandEnvelope&) { ++calls; });
    timers.fireAll();
    EXPECT_EQ(calls, 0);
    // The expired command is removed, not kept for a later look.
    EXPECT_FALSE(std::filesystem::exists(slot()));
}

} // namespace
