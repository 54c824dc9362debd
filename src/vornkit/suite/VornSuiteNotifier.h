#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Announcements between the apps of the suite: one signal per kind of notification ("command", "datachanged",
// "telemetryUpdated", "calmDockHover") carrying one text argument (the app's raw value, or the hover target).
// Signals carry no command data: the command itself travels in its slot file. The desktop backend sends
// them on the session bus; tests use the in-process one.
class VornSuiteNotifier {
public:
    using Handler = std::function<void(const std::string& argument)>;
    using Token = std::uint64_t;

    virtual ~VornSuiteNotifier() = default;

    // Sends `member` with `argument` to every listener of the user's session; false when it could not be sent.
    virtual bool post(const std::string& member, const std::string& argument) = 0;
    // Calls `handler` on the notifier's event-loop thread for every `member` signal, whatever its argument.
    [[nodiscard]] virtual Token observe(const std::string& member, Handler handler) = 0;
    // Unknown or already removed tokens are ignored; no handler runs after this returns.
    virtual void removeObserver(Token token) = 0;
};

namespace VornSuiteSignals {
inline constexpr const char* command = "command";
inline constexpr const char* dataChanged = "datachanged";
inline constexpr const char* telemetryUpdated = "telemetryUpdated";
inline constexpr const char* calmDockHover = "calmDockHover";
} // namespace VornSuiteSignals
