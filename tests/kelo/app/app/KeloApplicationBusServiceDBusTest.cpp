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
    first.setOnOpen([&](const QStringList& uris) { opened = uris; });
    first.setOnActivate([&] { ++activations; });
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

// Requests that come while the instance is still starting wait for its handlers, in order and only so many.
TEST(KeloApplicationBusServiceDBusTest, RequestsBeforeTheHandlersAreInstalledAreHandedToThem)
{
    VornQtTestSupport::application();
    KeloApplicationBusService first(QDBusConnection::sessionBus());
    ASSERT_EQ(first.claim(), KeloApplicationBusService::Claim::owned);
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("early-start"));
    const auto forwardAndWait = [&](QStringList uris) {
        auto forwarded = std::async(std::launch::async, [other, uris] {
            return KeloApplicationBusService::forward(other, uris);
        });
        EXPECT_TRUE(busTestWait([&] {
            return forwarded.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }));
        EXPECT_TRUE(forwarded.get());
    };
    forwardAndWait({});
    const std::size_t sent = KeloApplicationBusService::maximumPendingOpens + 4;
    for (std::size_t i = 0; i < sent; ++i)
        forwardAndWait({QStringLiteral("vornkelo://search?q=%1").arg(i)});

    int activations = 0;
    first.setOnActivate([&] { ++activations; });
    EXPECT_EQ(activations, 1);
    QStringList opened;
    first.setOnOpen([&](const QStringList& uris) { opened += uris; });
    ASSERT_EQ(static_cast<std::size_t>(opened.size()), KeloApplicationBusService::maximumPendingOpens);
    EXPECT_EQ(opened.front(), QStringLiteral("vornkelo://search?q=0"));
    EXPECT_EQ(opened.back(), QStringLiteral("vornkelo://search?q=%1").arg(KeloApplicationBusService::maximumPendingOpens - 1));

    // Delivered once: a handler installed again finds nothing waiting.
    opened.clear();
    first.setOnOpen([&](const QStringList& uris) { opened += uris; });
    EXPECT_TRUE(opened.isEmpty());
    QDBusConnection::disconnectFromBus(QStringLiteral("early-start"));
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
