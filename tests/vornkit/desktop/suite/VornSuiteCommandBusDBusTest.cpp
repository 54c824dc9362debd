/*
 * Runs the suite command bus between two real processes over the session D-Bus, and checks the
 * runtime that finds and starts apps. A test listens on the slot of one app, then starts this same
 * program again as the sender, telling it through two environment variables which role to play and
 * which folder to use. The sender writes commands into the slot file and announces them by signal,
 * so the processes share nothing but that folder and the bus. The listening side must keep its
 * event loop turning while the child runs, or no signal reaches it.
 */
#include "vornkit/desktop/suite/VornSuiteDBusNotifier.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

#include "ScopedEnvironmentVariable.h"
#include "VornTestEnvironment.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/core/VornSystemClock.h"
#include "vornkit/desktop/clipboard/VornQtTimer.h"
#include "vornkit/desktop/suite/VornSuiteDBusAppRuntime.h"
#include "vornkit/process/VornChildEnvironment.h"
#include "vornkit/suite/VornSuiteCommandBus.h"
#include "vornkit/suite/VornSuiteSharedFolder.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* roleVariable = "VORN_SUITE_TEST_ROLE";
constexpr const char* baseVariable = "VORN_SUITE_TEST_BASE";

// QCoreApplication keeps references to argc and argv for its whole life, so all three are statics.
// The first call builds the application and later calls return the same one.
QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "test_vornkit_desktop_suite_dbus";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop until done() holds or the time is up; with the default done() the full
// duration passes. The condition is tested before each pass, so one that already holds returns at
// once without handling events.
void pump(std::chrono::milliseconds duration, const std::function<bool()>& done = [] { return false; })
{
    QDeadlineTimer deadline(duration.count());
    while (!deadline.hasExpired() && !done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Round trip to the bus daemon: everything sent before it has left this process.
void flush()
{
    // The daemon answers this call itself, so no other service has to be running. Only the
    // blocking wait for the reply matters, not the id in it.
    const auto call = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                     "org.freedesktop.DBus", "GetId");
    (void)QDBusConnection::sessionBus().call(call);
}

// Each call draws a new id, so only a byte copy of a slot can repeat one. The time is a parameter
// so that a caller can make a command look old or not yet due.
VornSuiteCommandEnvelope lockCommand(std::chrono::system_clock::time_point when)
{
    return {VornUUID::random(), when, VornSuiteApp::vornReap, VornSuiteApp::vornKelo,
            VornSuiteCommandKind::keloLockVault, std::nullopt, std::nullopt, std::nullopt};
}

// Runs this test program again as the sending app, in the given role.
int runSender(const std::string& role, const std::filesystem::path& base)
{
    QProcess child;
    // Starting from the full environment keeps the session bus address, without which the child
    // could not reach the same bus.
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(roleVariable, QString::fromStdString(role));
    environment.insert(baseVariable, QString::fromStdString(base.string()));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The filter limits the child to the sender test; without it the child would run the listening
    // tests too and start senders of its own.
    child.start("/proc/self/exe", {"--gtest_filter=VornSuiteSenderRole.Send"});
    if (!child.waitForStarted(10000)) {
        // Differs from the 0 that callers require, so a child that never started fails their test.
        return -1;
    }
    // Our own event loop keeps running, so the child's signals reach the listener meanwhile.
    pump(30s, [&] { return child.state() == QProcess::NotRunning; });
    // A gtest program ends with 0 when no test failed, so a failed ASSERT in the child reaches the
    // caller as another exit code.
    child.waitForFinished(1000);
    return child.exitCode();
}

// The sending side, only when started by a test below.
TEST(VornSuiteSenderRole, Send)
{
    const char* role = std::getenv(roleVariable);
    const char* base = std::getenv(baseVariable);
    // In an ordinary run of the whole program neither variable is set, so this test skips itself.
    if (!role || !base) {
        GTEST_SKIP() << "runs only as the sending process";
    }
    application();
    VornSuiteDBusNotifier notifier;
    VornSuiteCommandBus bus {std::filesystem::path(base)};
    const auto now = std::chrono::system_clock::now();
    const std::string which(role);
    if (which == "once") {
        const auto sent = lockCommand(now);
        ASSERT_TRUE(bus.enqueue(sent));
        // Read before the first signal, because the target removes the slot file once it takes the
        // command.
        const std::string copy = VornTestFiles::readText(bus.slotPath(VornSuiteApp::vornKelo));
        ASSERT_TRUE(VornSuiteCommandBus::notify(notifier, VornSuiteApp::vornKelo));
        // A second signal for the same command: the target must still handle it only once.
        ASSERT_TRUE(VornSuiteCommandBus::notify(notifier, VornSuiteApp::vornKelo));
        flush();
        // Give the target time to take the slot, then put the same bytes back: a replay.
        for (int i = 0; i < 500 && std::filesystem::exists(bus.slotPath(VornSuiteApp::vornKelo)); ++i) {
            // At most 500 waits of 10 ms, so about five seconds before going on regardless.
            std::this_thread::sleep_for(10ms);
        }
        // Written directly and not through enqueue, so the id and the time stay those of the
        // command already handled.
        ASSERT_TRUE(VornSuiteSharedFolder::writePrivate(bus.slotPath(VornSuiteApp::vornKelo), copy));
        ASSERT_TRUE(VornSuiteCommandBus::notify(notifier, VornSuiteApp::vornKelo));
    } else if (which == "hostile") {
        const auto slot = bus.slotPath(VornSuiteApp::vornKelo);
        // Announces the slot and waits up to five seconds for it to vanish, so each bad command is
        // met on its own and not overwritten by the next. The exists() form with an error code
        // does not throw while the other process is removing the file.
        const auto announce = [&] {
            ASSERT_TRUE(VornSuiteCommandBus::notify(notifier, VornSuiteApp::vornKelo));
            flush();
            std::error_code error;
            for (int i = 0; i < 500 && std::filesystem::exists(slot, error); ++i) {
                std::this_thread::sleep_for(10ms);
            }
        };
        ASSERT_TRUE(bus.enqueue(lockCommand(now - 26s))); // expired
        announce();
        ASSERT_TRUE(bus.enqueue(lockCommand(now + 60s))); // far in the future
        announce();
        auto big = lockCommand(now);
        // The payload alone is as long as a whole slot may be, so the other fields push the file
        // past the limit. The sender still accepts it; refusing is left to the receiver.
        big.payload = std::string(VornSuiteCommandBus::maxSlotBytes, 'x');
        ASSERT_TRUE(bus.enqueue(big)); // oversized
        announce();
        // This command is fresh and well formed, so being reached through a link is the only
        // reason left to refuse it.
        ASSERT_TRUE(bus.enqueue(lockCommand(now)));
        const auto aside = std::filesystem::path(base) / "aside.json";
        std::filesystem::rename(slot, aside);
        std::filesystem::create_symlink(aside, slot); // a link to a valid command
        announce();
    }
    flush();
}

// An unreachable session bus is a fatal failure in SetUp, so the test body does not run. The
// shared folder lies under the test's own root, which both processes are given by path.
class VornSuiteCommandBusDBusTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        application();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        base = root() / "shared";
    }
    std::filesystem::path base;
};

TEST_F(VornSuiteCommandBusDBusTest, AnotherProcessHandsOverACommandThroughItsSlotAndASessionBusSignal)
{
    VornSuiteDBusNotifier notifier;
    VornQtTimer timers;
    VornSuiteCommandBus bus(base);
    std::vector<VornSuiteCommandEnvelope> handled;
    // Declared after the objects it uses and the vector its callback fills, so it is destroyed
    // before them.
    auto listener = bus.startListening(VornSuiteApp::vornKelo, notifier, timers, VornSystemClock::shared(),
                                       [&](const VornSuiteCommandEnvelope& e) { handled.push_back(e); });
    // Past the listener's first look, so only the signal can bring the command in.
    pump(600ms);

    ASSERT_EQ(runSender("once", base), 0);
    // Waits for a second command that must not come, so a passing run takes the full two seconds.
    // The exact count of 1 then covers both the doubled signal and the replay.
    pump(2s, [&] { return handled.size() > 1; });
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].sourceApp, VornSuiteApp::vornReap);
    EXPECT_EQ(handled[0].kind, VornSuiteCommandKind::keloLockVault);
    // The replayed copy is gone as well: a refused command is taken out of the slot, not left
    // there.
    EXPECT_FALSE(std::filesystem::exists(bus.slotPath(VornSuiteApp::vornKelo)));
}

TEST_F(VornSuiteCommandBusDBusTest, ExpiredFutureOversizedAndLinkedSlotsFromAnotherProcessAreRefused)
{
    VornSuiteDBusNotifier notifier;
    VornQtTimer timers;
    VornSuiteCommandBus bus(base);
    int handled = 0;
    auto listener = bus.startListening(VornSuiteApp::vornKelo, notifier, timers, VornSystemClock::shared(),
                                       [&](const VornSuiteCommandEnvelope&) { ++handled; });
    // Lets the listener's first look at the still empty slot pass before the sender starts.
    pump(600ms);

    ASSERT_EQ(runSender("hostile", base), 0);
    pump(1s);
    EXPECT_EQ(handled, 0);
    EXPECT_FALSE(std::filesystem::is_symlink(bus.slotPath(VornSuiteApp::vornKelo)));
    // Clearing the slot removed the link itself and left the file it pointed to.
    EXPECT_TRUE(std::filesystem::exists(base / "aside.json"));
}

TEST_F(VornSuiteCommandBusDBusTest, AnAppRunsWhenItsBusNameHasAnOwner)
{
    VornSuiteDBusAppRuntime runtime;
    EXPECT_FALSE(runtime.isRunning(VornSuiteApp::vornAtlas));
    ASSERT_TRUE(QDBusConnection::sessionBus().registerService("com.zarquelon.VornAtlas"));
    EXPECT_TRUE(runtime.isRunning(VornSuiteApp::vornAtlas));
    // Gives the name back, so later tests in this process find the app not running again.
    QDBusConnection::sessionBus().unregisterService("com.zarquelon.VornAtlas");
}

TEST_F(VornSuiteCommandBusDBusTest, AnInstalledAppStartsDetachedUnderTheChildRulesOrReportsItCannot)
{
    const std::array<std::string_view, 1> secrets = {"VORNKELO_MASTER_PASSWORD"};
    // The name is withheld before anything is started, while the variable itself is really set in
    // this process, so its absence from the report comes from the child rules.
    VornChildEnvironment::withhold(secrets);
    const ScopedEnvironmentVariable master("VORNKELO_MASTER_PASSWORD", "correct horse battery staple");
    const std::filesystem::path entry = root() / "app.desktop";
    const std::filesystem::path report = root() / "report";
    const auto writeEntry = [&](const std::string& exec) {
        VornTestFiles::writeText(entry, "[Desktop Entry]\nType=Application\nExec=" + exec + "\n");
    };
    VornSuiteDBusAppRuntime runtime;

    // A bare name is looked up; the shell lists its descriptors and environment, then puts the report in place.
    writeEntry("sh -c \"exec >'" + report.string() + ".part'; ls /proc/$$/fd; env; mv '" + report.string() +
               ".part' '" + report.string() + "'\" %U");
    // Opened without O_CLOEXEC, so a plain fork and exec would pass it on to the child.
    const int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 3);
    EXPECT_TRUE(runtime.open(VornSuiteApp::vornAtlas, entry, false));
    ::close(leaky);
    // The shell renames the finished file into place, so once the report exists it is complete.
    pump(10s, [&] { return std::filesystem::exists(report); });
    std::ifstream file(report);
    const std::string output((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(output.starts_with("0\n1\n2\n")) << output;
    // The leading line feed ties the match to the start of a line. It shows that ordinary
    // variables still reach the child.
    EXPECT_NE(output.find("\nHOME="), std::string::npos) << output;
    EXPECT_EQ(output.find("VORNKELO_MASTER_PASSWORD"), std::string::npos);
    EXPECT_EQ(output.find("correct horse"), std::string::npos);

    // One command is a bare name that the lookup cannot find, the other a full path to nothing.
    // Both must be reported by the return value of open itself.
    for (const std::string& exec :
         std::vector<std::string> {"vornkelo-no-such-program --flag", (root() / "no-such-program").string()}) {
        SCOPED_TRACE(exec);
        writeEntry(exec);
        EXPECT_FALSE(runtime.open(VornSuiteApp::vornAtlas, entry, false));
    }
}

} // namespace
