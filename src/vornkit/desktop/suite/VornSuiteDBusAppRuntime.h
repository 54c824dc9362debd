#pragma once

#include <QDBusConnection>

#include "vornkit/suite/VornSuiteAppRuntime.h"

// Sibling apps on the session bus: an app runs when its bus name "com.zarquelon.<RawValue>" has an owner (else
// when a process of this user carries its name); a running app is brought forward with
// org.freedesktop.Application.Activate; an installed one is started from its desktop entry's Exec line, detached
// through the process layer (a bare program name is found as VornBinaryLocator finds one, without the resource
// folder).
class VornSuiteDBusAppRuntime final : public VornSuiteAppRuntime {
public:
    explicit VornSuiteDBusAppRuntime(QDBusConnection connection = QDBusConnection::sessionBus());

    [[nodiscard]] bool isRunning(VornSuiteApp app) const override;
    bool activate(VornSuiteApp app) override;
    bool open(VornSuiteApp app, const std::filesystem::path& entry, bool activates) override;

private:
    QDBusConnection m_connection;
};
