/*
 * Carries announcements between processes as bus signals and fans each incoming one out to local
 * handlers. However many observers a member has, they share one bus subscription, and `deliver`
 * picks the handlers by the signal's member name. The tables have no lock, so observing, removing
 * and delivering belong on one thread.
 */
#include "vornkit/desktop/suite/VornSuiteDBusNotifier.h"

#include <QVariant>
#include <vector>

VornSuiteDBusNotifier::VornSuiteDBusNotifier(QDBusConnection connection, QObject* parent)
    : QObject(parent), m_connection(std::move(connection))
{
}

VornSuiteDBusNotifier::~VornSuiteDBusNotifier()
{
    // The arguments must match those given to `connect`, or the subscription isn't found.
    for (const auto& member : m_connectedMembers) {
        m_connection.disconnect(QString(), objectPath, interfaceName, QString::fromStdString(member), this,
                                SLOT(deliver(QDBusMessage)));
    }
}

bool VornSuiteDBusNotifier::post(const std::string& member, const std::string& argument)
{
    if (!m_connection.isConnected()) {
        return false;
    }
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, interfaceName, QString::fromStdString(member));
    signal << QString::fromStdString(argument);
    return m_connection.send(signal);
}

VornSuiteNotifier::Token VornSuiteDBusNotifier::observe(const std::string& member, Handler handler)
{
    // Only the first observer of a member subscribes; a second subscription to the same slot would
    // run `deliver` twice per signal.
    if (m_connectedMembers.insert(member).second) {
        m_connection.connect(QString(), objectPath, interfaceName, QString::fromStdString(member), this,
                             SLOT(deliver(QDBusMessage)));
    }
    const Token token = m_next++;
    m_entries.emplace(token, Entry {member, std::move(handler)});
    return token;
}

// The bus subscription stays until destruction, so a later observer of that member needs no new
// one. An unknown token has no effect.
void VornSuiteDBusNotifier::removeObserver(Token token)
{
    m_entries.erase(token);
}

void VornSuiteDBusNotifier::deliver(const QDBusMessage& message)
{
    const std::string member = message.member().toStdString();
    const auto arguments = message.arguments();
    // Only a single string argument is an announcement of ours.
    if (arguments.size() != 1 || arguments.front().userType() != QMetaType::QString) {
        return;
    }
    const std::string argument = arguments.front().toString().toStdString();
    // Tokens are collected first because handlers may change the map. They run in order of
    // registration, and observers added meanwhile wait for the next signal.
    std::vector<Token> tokens;
    for (const auto& [token, entry] : m_entries) {
        if (entry.member == member) {
            tokens.push_back(token);
        }
    }
    // A handler may remove observers, its own included.
    for (Token token : tokens) {
        const auto it = m_entries.find(token);
        if (it != m_entries.end()) {
            // Copied so that a handler which removes its own entry doesn't destroy the function
            // while it runs.
            Handler handler = it->second.handler;
            handler(argument);
        }
    }
}
