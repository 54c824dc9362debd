#include "kelo/app/app/KeloApplicationBusService.h"

#include <future>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "VornQtTestSupport.h"

namespace {

bool busTestWait(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 20'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST(KeloApplicationBusServiceDBusTest, SecondInstanceForwardsItsDocumentsToTheFirst)
{
    VornQtTestSupport::application();
    KeloApplicationBusService first(QDBusConnection::sessionBus());
    QStringList opened;
    int activations = 0;
    first.onOpen = [&](const QStringList& uris) { opened = uris; };
    first.onActivate = [&] { ++activations; };
    ASSERT_EQ(first.claim(), KeloApplicationBusService::Claim::owned);

    // Another process, as far as the bus can tell: a connection of its own.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second-start"));
    {
        KeloApplicationBusService second(other);
        EXPECT_EQ(second.claim(), KeloApplicationBusService::Claim::ownedElsewhere);
    }
    // The first answers on this thread's loop, so the second start calls from a thread of its own.
    auto forwarded = std::async(std::launch::async, [other] {
        return KeloApplicationBusService::forward(other, {QStringLiteral("vornkelo://lock")});
    });
    ASSERT_TRUE(busTestWait([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList {QStringLiteral("vornkelo://lock")});
    EXPECT_TRUE(forwarded.get());

    auto activated = std::async(std::launch::async, [other] { return KeloApplicationBusService::forward(other, {}); });
    ASSERT_TRUE(busTestWait([&] { return activations == 1; }));
    EXPECT_TRUE(activated.get());
    QDBusConnection::disconnectFromBus(QStringLiteral("second-start"));
}

TEST(KeloApplicationBusServiceDBusTest, ForwardingWithoutARunningInstanceFails)
{
    VornQtTestSupport::application();
    QString error;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("lonely"));
    EXPECT_FALSE(KeloApplicationBusService::forward(bus, {QStringLiteral("vornkelo://lock")}, &error));
    EXPECT_FALSE(error.isEmpty());
    QDBusConnection::disconnectFromBus(QStringLiteral("lonely"));
}

} // namespace
