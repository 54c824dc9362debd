#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vornkit/suite/VornSuiteCommandBus.h"
#include "vornkit/suite/VornSuiteCommandResult.h"

class VornClock;
class VornSuiteAppRuntime;

// Sends a command by the best road: the target's command-line tool for headless kinds, else its slot plus
// signal while it runs, else (window kinds, when allowed) its slot and a launch. Never throws.
class VornSuiteCommandSender {
public:
    struct Request {
        VornSuiteCommandKind kind = VornSuiteCommandKind::keloLockVault;
        VornSuiteApp from = VornSuiteApp::vornKelo;
        VornSuiteApp to = VornSuiteApp::vornKelo;
        std::optional<std::int32_t> targetPID;
        std::optional<std::string> targetName;
        std::optional<std::string> payload;
        bool launchIfNeeded = false;
        bool bringToFront = false;
    };

    static constexpr double defaultTimeoutSeconds = 45;

    VornSuiteCommandSender(VornSuiteCommandBus& bus, VornSuiteNotifier& notifier, VornSuiteAppRuntime& runtime,
                           const VornClock& clock);
    // Waits for command-line runs that `send` started.
    ~VornSuiteCommandSender();
    VornSuiteCommandSender(const VornSuiteCommandSender&) = delete;
    VornSuiteCommandSender& operator=(const VornSuiteCommandSender&) = delete;

    // Blocks until the outcome is known (a tool run ends or its watchdog fires).
    [[nodiscard]] VornSuiteCommandResult execute(const Request& request,
                                                 const std::vector<std::filesystem::path>& extraCLISearchDirectories = {},
                                                 double timeoutSeconds = defaultTimeoutSeconds);
    // Decides at once; a tool run continues in the background. True when the command was handed over.
    bool send(const Request& request);

private:
    [[nodiscard]] VornSuiteCommandEnvelope envelopeFor(const Request& request) const;
    // Window kinds: slot + signal to a running target, or slot + launch. Nothing when neither road is open.
    [[nodiscard]] std::optional<VornSuiteCommandTransport> dispatchToWindow(const Request& request,
                                                                             const VornSuiteCommandEnvelope& envelope);

    VornSuiteCommandBus& m_bus;
    VornSuiteNotifier& m_notifier;
    VornSuiteAppRuntime& m_runtime;
    const VornClock& m_clock;
    std::mutex m_lock;
    std::vector<std::thread> m_background;
};
