#include "kelo/app/app/KeloLogindSystemEvents.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <functional>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

#include <gtest/gtest.h>

#include "VornQtTestSupport.h"

namespace {

bool logindTestWait(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 20'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// logind's manager as the adapter sees it: hands out a delay inhibitor (the write end of a pipe whose read end
// it keeps, so it can tell when every copy is closed) and names the caller's session. Answers on a thread of its
// own, because the adapter calls it blocking from the test's thread.
class FakeLogindManager final : public QDBusVirtualObject {
public:
    std::atomic<int> inhibitions {0};
    std::atomic<int> readEnd {-1};

    // True while some process still holds the inhibitor's write end.
    bool inhibitorHeld() const
    {
        const int fd = readEnd.load();
        if (fd < 0)
            return false;
        pollfd entry {fd, POLLIN, 0};
        return ::poll(&entry, 1, 0) == 0;
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QStringLiteral("org.freedesktop.login1.Manager"))
            return false;
        if (message.member() == QStringLiteral("Inhibit")) {
            const QList<QVariant> arguments = message.arguments();
            EXPECT_EQ(arguments.value(0).toString(), QStringLiteral("sleep"));
            EXPECT_EQ(arguments.value(3).toString(), QStringLiteral("delay"));
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0)
                return false;
            const int previous = readEnd.exchange(ends[0]);
            if (previous >= 0)
                ::close(previous);
            QDBusUnixFileDescriptor handed(ends[1]);
            ::close(ends[1]);
            ++inhibitions;
            connection.send(message.createReply(QVariant::fromValue(handed)));
            return true;
        }
        if (message.member() == QStringLiteral("GetSessionByPID")) {
            connection.send(message.createReply(
                QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/_31")))));
            return true;
        }
        return false;
    }
};

TEST(KeloLogindSystemEventsDBusTest, SleepWaitsForTheHandlerAndScreenLockIsHeard)
{
    VornQtTestSupport::application();
    QThread thread;
    thread.start();
    FakeLogindManager manager;
    manager.moveToThread(&thread);
    QDBusConnection logind = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-logind"));
    ASSERT_TRUE(logind.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), &manager));
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));

    // The session bus stands in for the system bus as well.
    KeloLogindSystemEvents events(QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
    bool heldDuringHandler = false;
    int sleeps = 0;
    int screenLocks = 0;
    std::function<void()> letSleep;
    events.start({.willSleep =
                      [&](std::function<void()> ready) {
                          ++sleeps;
                          heldDuringHandler = manager.inhibitorHeld();
                          letSleep = std::move(ready);
                      },
                  .screenLocked = [&] { ++screenLocks; }});
    EXPECT_EQ(manager.inhibitions.load(), 1);
    EXPECT_TRUE(events.holdsSleepInhibitor());

    const auto send = [&](const char* path, const char* interface, const char* member, bool value) {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(path), QString::fromLatin1(interface),
                                                         QString::fromLatin1(member));
        signal << value;
        logind.send(signal);
    };
    send("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", true);
    ASSERT_TRUE(logindTestWait([&] { return sleeps == 1; }));
    EXPECT_TRUE(heldDuringHandler);
    // Still held after the handler returned: the vault's writes may still be going on.
    VornQtTestSupport::settle();
    EXPECT_TRUE(manager.inhibitorHeld());
    // Released once the handler says the machine may sleep.
    letSleep();
    EXPECT_TRUE(logindTestWait([&] { return !manager.inhibitorHeld(); }));

    // Waking up takes a new inhibitor for the next sleep.
    send("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", false);
    EXPECT_TRUE(logindTestWait([&] { return manager.inhibitions.load() == 2 && manager.inhibitorHeld(); }));

    send("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", true);
    send("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", false);
    send("/org/freedesktop/login1/session/_31", "org.freedesktop.login1.Session", "Lock", true);
    EXPECT_TRUE(logindTestWait([&] { return screenLocks == 2; }));

    events.stop();
    send("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", true);
    QThread::msleep(200);
    VornQtTestSupport::settle();
    EXPECT_EQ(sleeps, 1);
    EXPECT_FALSE(manager.inhibitorHeld());

    logind.unregisterService(QStringLiteral("org.freedesktop.login1"));
    logind.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
    thread.quit();
    thread.wait();
    if (manager.readEnd.load() >= 0)
        ::close(manager.readEnd.load());
}

} // namespace
