#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include "kelo/app/app/KeloSystemEvents.h"

// Sleep and screen lock on a Linux desktop: logind's PrepareForSleep on the system bus, behind a delay inhibitor
// taken at start and again after every resume, so the handler finishes before the machine sleeps; the
// screen savers' ActiveChanged (freedesktop and GNOME) on the session bus and logind's Lock for this session.
// Without a bus, nothing is delivered and nothing fails.
class KeloLogindSystemEvents final : public QObject, public KeloSystemEvents {
    Q_OBJECT

public:
    explicit KeloLogindSystemEvents(QDBusConnection systemBus = QDBusConnection::systemBus(),
                                    QDBusConnection sessionBus = QDBusConnection::sessionBus(),
                                    QObject* parent = nullptr);
    ~KeloLogindSystemEvents() override;

    void start(Handlers handlers) override;
    void stop() override;

    [[nodiscard]] bool holdsSleepInhibitor() const { return m_inhibitor.isValid(); }

private slots:
    void prepareForSleep(bool goingToSleep);
    void screenSaverActiveChanged(bool active);
    void sessionLock();

private:
    void takeSleepInhibitor();
    void connectAll(bool connect);

    QDBusConnection m_systemBus;
    QDBusConnection m_sessionBus;
    Handlers m_handlers;
    QDBusUnixFileDescriptor m_inhibitor;
    QString m_sessionPath;
    bool m_started = false;
};
