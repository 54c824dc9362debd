#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "vornkit/suite/VornSuiteApp.h"

// What the machine says about a sibling app: installed, running, and how to bring it up. The plain form
// knows desktop entries and /proc; the desktop backend adds the session bus (owner of the app's bus name,
// org.freedesktop.Application.Activate) and starting an app from its entry.
class VornSuiteAppRuntime {
public:
    virtual ~VornSuiteAppRuntime() = default;

    // The app's desktop entry, or nothing: an installed app has one.
    [[nodiscard]] virtual std::optional<std::filesystem::path> installedEntry(VornSuiteApp app) const;
    [[nodiscard]] bool isInstalled(VornSuiteApp app) const { return installedEntry(app).has_value(); }
    // A process of this user whose executable's base name is the raw value, case ignored.
    [[nodiscard]] virtual bool isRunning(VornSuiteApp app) const;
    // Brings a running app to the front; false when that is not possible here.
    virtual bool activate(VornSuiteApp app);
    // Asks for the app to be started from its entry; true when the request was made (its outcome is not awaited).
    virtual bool open(VornSuiteApp app, const std::filesystem::path& entry, bool activates);

    // Running: activate it and return true. Else installed: open it, return true. Else false.
    bool launch(VornSuiteApp app);

    // $XDG_DATA_HOME/applications, then each $XDG_DATA_DIRS entry + "/applications".
    [[nodiscard]] static std::vector<std::filesystem::path> applicationFolders();
    // Scans `procRoot` (normally /proc) for a process of this user named after `app`.
    [[nodiscard]] static bool hasProcessNamed(VornSuiteApp app, const std::filesystem::path& procRoot = "/proc");
};
