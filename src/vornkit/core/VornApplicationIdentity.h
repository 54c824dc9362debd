#pragma once

#include <string>
#include <vector>

// Who the running program is, for the framework parts that name it: keyring labels, the login item, the
// defaults file, the resource folder, the gateway's app header and the variables no child inherits. Each
// program's main installs its own at start-up, before it starts other threads; until then the framework uses
// the values below.
struct VornApplicationIdentity {
    // Display name: keyring labels, the login item's Name, the "<name>/<version> Linux" app header, the log.
    std::string name = "VornKelo";
    // The user-defaults domain; the login item is "<domain>.desktop".
    std::string defaultsDomain = "com.zarquelon.vornkelo";
    // Read-only resources are found in share/<resourceFolder>.
    std::string resourceFolder = "vornkelo";
    // This process's variables that never reach a child by inheritance (the application's own secrets).
    std::vector<std::string> secretVariableNames = {"VORNKELO_MASTER_PASSWORD"};

    bool operator==(const VornApplicationIdentity&) const = default;

    // A copy of the installed identity (safe from any thread).
    [[nodiscard]] static VornApplicationIdentity current();
    static void install(VornApplicationIdentity identity);
};
