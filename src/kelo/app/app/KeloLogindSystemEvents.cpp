/*
 * Turns D-Bus signals about sleep and screen locking into calls of the willSleep and screenLocked
 * handlers passed to start. start looks up this process's logind session, subscribes to the
 * signals and takes a sleep inhibitor; stop cancels the subscriptions and gives the inhibitor up.
 * On a sleep signal the inhibitor's descriptor moves out of the member into a callback that the
 * handler calls when it is done, and the resume signal takes a new one. The slots act only while
 * m_started is set.
 */
#include "kelo/app/app/KeloLogindSystemEvents.h"

#include <unistd.h>

#include <memory>
#include <utility>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

namespace {

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString logindManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString logindSession = QStringLiteral("org.freedesktop.login1.Session");

struct ScreenSaverSource {
    const char* path;
    const char* interface;
};
// A signal has to match both path and interface, so the freedesktop interface is listed once for
// each of its two paths.
constexpr ScreenSaverSource screenSavers[] = {
    {"/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
};

} // namespace

KeloLogindSystemEvents::KeloLogindSystemEvents(QDBusConnection systemBus, QDBusConnection sessionBus, QObject* parent)
    : QObject(parent)
    , m_systemBus(std::move(systemBus))
    , m_sessionBus(std::move(sessionBus))
{
}

KeloLogindSystemEvents::~KeloLogindSystemEvents()
{
    stop();
}

void KeloLogindSystemEvents::start(Handlers handlers)
{
    // Ends an earlier run first, so a second start replaces the handlers without subscribing
    // twice.
    stop();
    m_handlers = std::move(handlers);
    if (m_systemBus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(logindService, logindPath, logindManager,
                                                           QStringLiteral("GetSessionByPID"));
        call << static_cast<quint32>(::getpid());
        const QDBusReply<QDBusObjectPath> session = m_systemBus.call(call, QDBus::Block, 2000);
        // A failed reply, as for a process outside any logind session, leaves the path empty;
        // connectAll then skips the Lock signal and links the rest.
        m_sessionPath = session.isValid() ? session.value().path() : QString();
    }
    // Has to be set before takeSleepInhibitor, which returns at once while it is false.
    m_started = true;
    connectAll(true);
    takeSleepInhibitor();
}

void KeloLogindSystemEvents::stop()
{
    if (!m_started)
        return;
    // Disconnecting needs the same arguments as connecting, so m_sessionPath must still hold the
    // path used at start.
    connectAll(false);
    m_started = false;
    m_handlers = {};
    m_inhibitor = QDBusUnixFileDescriptor();
}

void KeloLogindSystemEvents::connectAll(bool connect)
{
    const auto link = [connect](QDBusConnection& bus, const QString& service, const QString& path,
                                const QString& interface, const QString& name, QObject* receiver, const char* slot) {
        if (!bus.isConnected())
            return;
        if (connect)
            bus.connect(service, path, interface, name, receiver, slot);
        else
            bus.disconnect(service, path, interface, name, receiver, slot);
    };
    // Only logind itself is heard on the system bus; the bus resolves the name to its current owner.
    link(m_systemBus, logindService, logindPath, logindManager, QStringLiteral("PrepareForSleep"), this,
         SLOT(prepareForSleep(bool)));
    if (!m_sessionPath.isEmpty())
        link(m_systemBus, logindService, m_sessionPath, logindSession, QStringLiteral("Lock"), this,
             SLOT(sessionLock()));
    // Screen savers differ by desktop; whichever runs announces itself by one of these.
    for (const ScreenSaverSource& source : screenSavers)
        link(m_sessionBus, QString(), QString::fromLatin1(source.path), QString::fromLatin1(source.interface),
             QStringLiteral("ActiveChanged"), this, SLOT(screenSaverActiveChanged(bool)));
}

void KeloLogindSystemEvents::takeSleepInhibitor()
{
    // A descriptor already held is kept, so a repeated resume signal does not take a second
    // inhibitor.
    if (!m_started || !m_systemBus.isConnected() || m_inhibitor.isValid())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(logindService, logindPath, logindManager,
                                                       QStringLiteral("Inhibit"));
    // The arguments are what to inhibit, who asks, why, and the mode; "delay" postpones sleep only
    // up to logind's own time limit, while "block" would forbid it.
    call << QStringLiteral("sleep") << QStringLiteral("VornKelo")
         << QStringLiteral("Locks the vault before the system sleeps") << QStringLiteral("delay");
    // Waits at most two seconds. On failure the member stays invalid and sleep is simply not
    // delayed.
    const QDBusReply<QDBusUnixFileDescriptor> reply = m_systemBus.call(call, QDBus::Block, 2000);
    if (reply.isValid())
        m_inhibitor = reply.value();
}

void KeloLogindSystemEvents::prepareForSleep(bool goingToSleep)
{
    if (!m_started)
        return;
    if (!goingToSleep) {
        takeSleepInhibitor();
        return;
    }
    // Closing our copy of the descriptor lets the machine go to sleep: once the handler says it may.
    auto held = std::make_shared<QDBusUnixFileDescriptor>(std::exchange(m_inhibitor, QDBusUnixFileDescriptor()));
    if (m_handlers.willSleep)
        m_handlers.willSleep([held] { *held = QDBusUnixFileDescriptor(); });
    else
        *held = QDBusUnixFileDescriptor();
}

void KeloLogindSystemEvents::screenSaverActiveChanged(bool active)
{
    // Only the change to active counts. One lock can be announced by a screen saver and by logind,
    // so the handler may run more than once for it.
    if (m_started && active && m_handlers.screenLocked)
        m_handlers.screenLocked();
}

void KeloLogindSystemEvents::sessionLock()
{
    if (m_started && m_handlers.screenLocked)
        m_handlers.screenLocked();
}
