#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "vornkit/core/VornTimerPort.h"
#include "vornkit/core/VornUUID.h"
#include "vornkit/suite/VornSuiteCommandEnvelope.h"
#include "vornkit/suite/VornSuiteNotifier.h"

class VornClock;

// The mailbox between the apps of the suite: one slot file per target app in the shared "Commands" folder,
// announced by the target's "command" signal. A reader claims a slot by renaming it before reading, so two
// listeners never run one command, and accepts a command once: its id is remembered while it could still
// pass the age test, so a copied slot cannot replay it. File faults are swallowed (false or nothing).
class VornSuiteCommandBus {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Handler = std::function<void(const VornSuiteCommandEnvelope&)>;

    static constexpr std::uint64_t maxSlotBytes = 64 * 1024;
    // A sender's clock may run a little ahead; beyond this a future stamp is refused, not judged by distance.
    static constexpr double futureSkewSeconds = 10;
    static constexpr double listenerMaxAgeSeconds = 25;
    static constexpr std::chrono::milliseconds initialPollDelay {350};

    // Stops listening when destroyed: no handler runs afterwards. Must not outlive its bus or notifier.
    class Listener {
    public:
        Listener(const Listener&) = delete;
        Listener& operator=(const Listener&) = delete;
        ~Listener();

    private:
        friend class VornSuiteCommandBus;
        Listener(VornSuiteNotifier& notifier, VornSuiteNotifier::Token token) : m_notifier(notifier), m_token(token) {}
        VornSuiteNotifier& m_notifier;
        VornSuiteNotifier::Token m_token;
        std::unique_ptr<VornTimerPort::Timer> m_initialPoll;
    };

    // No base: <suite data>/SuiteTelemetry/Commands; else <base>/Commands. Creates nothing on disk.
    explicit VornSuiteCommandBus(const std::optional<std::filesystem::path>& baseDirectory = std::nullopt);
    VornSuiteCommandBus(const VornSuiteCommandBus&) = delete;
    VornSuiteCommandBus& operator=(const VornSuiteCommandBus&) = delete;

    [[nodiscard]] static VornSuiteCommandBus& shared();

    [[nodiscard]] const std::filesystem::path& commandsDirectory() const { return m_commandsDirectory; }
    // <commands>/<raw value lower-cased>-cmd.json
    [[nodiscard]] std::filesystem::path slotPath(VornSuiteApp app) const;
    // "com.zarquelon.suite.command." + the raw value lower-cased (the announcement's full name).
    [[nodiscard]] static std::string notificationName(VornSuiteApp app);

    // Writes the envelope into its target's slot (0600, atomic), replacing a waiting one.
    bool enqueue(const VornSuiteCommandEnvelope& envelope);
    // The slot's command when acceptable; the file stays.
    [[nodiscard]] std::optional<VornSuiteCommandEnvelope> peekPendingCommand(VornSuiteApp app, TimePoint now,
                                                                            double maxAgeSeconds);
    // Claims and removes the slot, then returns its command when acceptable; an accepted id is not accepted again.
    [[nodiscard]] std::optional<VornSuiteCommandEnvelope> consumePendingCommand(VornSuiteApp app, TimePoint now,
                                                                               double maxAgeSeconds);

    // Posts the target's "command" signal.
    static bool notify(VornSuiteNotifier& notifier, VornSuiteApp target);

    // Consumes on each "command" signal for `app`, and once `initialPollDelay` after starting (a command
    // written before the app listened). Handlers run on the notifier's and the timers' thread.
    [[nodiscard]] std::unique_ptr<Listener> startListening(VornSuiteApp app, VornSuiteNotifier& notifier,
                                                           VornTimerPort& timers, const VornClock& clock,
                                                           Handler handler);

    // Calls `handler` on each "datachanged" signal for `app`; nothing is read or polled. Remove the token
    // from the notifier to stop.
    [[nodiscard]] static VornSuiteNotifier::Token observeDataChanged(VornSuiteApp app, VornSuiteNotifier& notifier,
                                                                     std::function<void()> handler);

    // Whose files are trusted; the current user unless a test says otherwise.
    void setTrustedOwner(uid_t owner) { m_owner = owner; }

private:
    [[nodiscard]] std::optional<VornSuiteCommandEnvelope> accept(std::optional<std::string> content, VornSuiteApp app,
                                                                 TimePoint now, double maxAgeSeconds, bool remember);

    std::filesystem::path m_commandsDirectory;
    uid_t m_owner;
    std::mutex m_lock;
    // Ids already run, each with the moment after which its envelope could no longer pass the age test.
    std::map<VornUUID, TimePoint> m_accepted;
};
