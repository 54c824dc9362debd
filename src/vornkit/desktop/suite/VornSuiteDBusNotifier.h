#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <map>
#include <set>
#include <string>

#include "vornkit/suite/VornSuiteNotifier.h"

// The suite's announcements as session-bus signals: interface com.zarquelon.Suite on path /com/zarquelon/Suite,
// one member per kind of announcement, one string argument. Handlers run on the thread that owns this object's
// event loop. Signals from any sender are heard; they only prompt a look at files that are checked on reading.
class VornSuiteDBusNotifier final : public QObject, public VornSuiteNotifier {
    Q_OBJECT
public:
    static constexpr const char* interfaceName = "com.zarquelon.Suite";
    static constexpr const char* objectPath = "/com/zarquelon/Suite";

    explicit VornSuiteDBusNotifier(QDBusConnection connection = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~VornSuiteDBusNotifier() override;

    bool post(const std::string& member, const std::string& argument) override;
    [[nodiscard]] Token observe(const std::string& member, Handler handler) override;
    void removeObserver(Token token) override;

private slots:
    void deliver(const QDBusMessage& message);

private:
    struct Entry {
        std::string member;
        Handler handler;
    };
    QDBusConnection m_connection;
    std::map<Token, Entry> m_entries;
    std::set<std::string> m_connectedMembers;
    Token m_next = 1;
};
