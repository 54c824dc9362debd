/*
 * Turns a request into an envelope and picks a road for it by the kind's execution style. Both
 * entry points refuse a target PID below 2 before anything is built or written. Kinds that are not
 * headless go to `dispatchToWindow`, which writes the slot and then signals a running target or
 * opens an installed one. Headless kinds try the command-line tool first and fall back to slot
 * plus signal only while the target runs. On each slot road the write comes before the signal or
 * start, so the target finds the command waiting.
 */
#include "vornkit/suite/VornSuiteCommandSender.h"

#include "vornkit/core/VornClock.h"
#include "vornkit/language/VornText.h"
#include "vornkit/suite/VornSuiteAppRuntime.h"
#include "vornkit/suite/VornSuiteCLIBridge.h"

namespace {

// Exit code 2 sets a refused request apart from the 1 of a failed delivery and the 127 of a
// headless command with no road.
VornSuiteCommandResult invalidPID()
{
    return {false, 2, "", "Invalid target PID.", VornSuiteCommandTransport::unavailable(),
            vornText("Invalid target process ID.", "Geçersiz hedef süreç kimliği.")};
}

// Success and exit code 0 mean that the command was handed over, not that the target has carried
// it out.
VornSuiteCommandResult dispatched(const std::string& kind, const std::string& app, VornSuiteCommandTransport road)
{
    return {true, 0, "", "", std::move(road),
            vornText("Dispatched " + kind + " to " + app + ".", app + " uygulamasına iletildi.")};
}

VornSuiteCommandResult notDelivered(const std::string& app)
{
    return {false, 1, "", app + " is not installed or unavailable.", VornSuiteCommandTransport::unavailable(),
            vornText(app + " is not installed.", app + " kurulu değil.")};
}

VornSuiteCommandResult sentSilently(const std::string& kind, const std::string& app)
{
    return {true, 0, "", "", VornSuiteCommandTransport::liveDaemonSilentIPC(),
            vornText("Sent " + kind + " silently to running " + app + ".",
                     app + " arka plan işlemine sessizce iletildi.")};
}

VornSuiteCommandResult enqueueFailed(const std::string& app)
{
    return {false, 1, "", "Failed to enqueue silent IPC command.", VornSuiteCommandTransport::liveDaemonSilentIPC(),
            vornText("Failed to send command to " + app + ".", app + " uygulamasına komut gönderilemedi.")};
}

// 127 is the code a shell gives for a command it cannot find.
VornSuiteCommandResult noRoad(const std::string& app)
{
    return {false, 127, "", app + " CLI is unavailable and " + app + " is not running.",
            VornSuiteCommandTransport::unavailable(),
            vornText(app + " CLI not found and app is not running in background.",
                     app + " CLI bulunamadı ve arka planda çalışmıyor.")};
}

// An absent PID passes, since a command need not name a process. 0, 1 and negative numbers are
// refused: on POSIX systems 1 is the init process, and `kill` reads 0 and negatives as groups of
// processes.
bool invalid(const std::optional<std::int32_t>& pid)
{
    return pid && *pid < 2;
}

} // namespace

VornSuiteCommandSender::VornSuiteCommandSender(VornSuiteCommandBus& bus, VornSuiteNotifier& notifier,
                                               VornSuiteAppRuntime& runtime, const VornClock& clock)
    : m_bus(bus), m_notifier(notifier), m_runtime(runtime), m_clock(clock)
{
}

// Destroying a `std::thread` that is still joinable ends the program, so each background run is
// joined here, which can block until the tool exits or times out.
VornSuiteCommandSender::~VornSuiteCommandSender()
{
    std::lock_guard lock(m_lock);
    for (auto& thread : m_background) {
        thread.join();
    }
}

// Each call takes a fresh random identifier and the current time, so sending the same request
// twice makes two distinct envelopes.
VornSuiteCommandEnvelope VornSuiteCommandSender::envelopeFor(const Request& request) const
{
    return {VornUUID::random(), m_clock.now(), request.from, request.to, request.kind,
            request.targetPID, request.targetName, request.payload};
}

std::optional<VornSuiteCommandTransport> VornSuiteCommandSender::dispatchToWindow(const Request& request,
                                                                                   const VornSuiteCommandEnvelope& envelope)
{
    // Both conditions must hold: an `overlayOrMiniUI` kind does not come to the front here even
    // when the request asks for it.
    const bool activates = VornSuiteCommandKinds::executionStyle(request.kind) == VornSuiteCommandExecutionStyle::openUI &&
                           request.bringToFront;
    if (m_runtime.isRunning(request.to)) {
        // A failed write ends the attempt; the launch road below is not tried for a target that is
        // already running.
        if (!m_bus.enqueue(envelope)) {
            return std::nullopt;
        }
        VornSuiteCommandBus::notify(m_notifier, request.to);
        if (activates) {
            m_runtime.launch(request.to);
        }
        return VornSuiteCommandTransport::liveDaemonSilentIPC();
    }
    // The write stands last in the chain, so a request that may not launch, or whose target is not
    // installed, leaves no command behind in the slot.
    if (request.launchIfNeeded && m_runtime.isInstalled(request.to) && m_bus.enqueue(envelope)) {
        // No signal: the started app finds the command on its first look at the slot.
        if (const auto entry = m_runtime.installedEntry(request.to)) {
            m_runtime.open(request.to, *entry, activates);
            return VornSuiteCommandTransport::guiLaunch();
        }
    }
    return std::nullopt;
}

VornSuiteCommandResult VornSuiteCommandSender::execute(const Request& request,
                                                       const std::vector<std::filesystem::path>& extraCLISearchDirectories,
                                                       double timeoutSeconds)
{
    if (invalid(request.targetPID)) {
        return invalidPID();
    }
    const auto envelope = envelopeFor(request);
    const std::string app(VornSuiteApps::rawValue(request.to));
    const std::string kind(VornSuiteCommandKinds::rawValue(request.kind));
    if (!VornSuiteCommandKinds::isHeadlessFeature(request.kind)) {
        if (const auto road = dispatchToWindow(request, envelope)) {
            return dispatched(kind, app, *road);
        }
        return notDelivered(app);
    }
    // An empty result means the tool gave no answer, and the slot road is tried next. Any result,
    // even a failed one, is final: sending the command again through the slot could carry it out
    // twice.
    if (auto result = VornSuiteCLIBridge::runCLI(envelope, extraCLISearchDirectories, timeoutSeconds)) {
        return std::move(*result);
    }
    if (!m_runtime.isRunning(request.to)) {
        return noRoad(app);
    }
    if (!m_bus.enqueue(envelope)) {
        return enqueueFailed(app);
    }
    VornSuiteCommandBus::notify(m_notifier, request.to);
    return sentSilently(kind, app);
}

bool VornSuiteCommandSender::send(const Request& request)
{
    if (invalid(request.targetPID)) {
        return false;
    }
    const auto envelope = envelopeFor(request);
    if (!VornSuiteCommandKinds::isHeadlessFeature(request.kind)) {
        return dispatchToWindow(request, envelope).has_value();
    }
    // Unlike `execute`, this asks beforehand whether the tool can be used, because the run's own
    // result comes too late to choose another road.
    if (auto call = VornSuiteCLIBridge::invocation(envelope); call && VornSuiteCLIBridge::isCLIAvailable(request.to)) {
        std::lock_guard lock(m_lock);
        // The thread owns its moved copy of the call and captures neither `this` nor the request,
        // so the caller may drop the request at once. The run's result is discarded: true means
        // started, not succeeded.
        m_background.emplace_back([call = std::move(*call)] {
            (void)VornSuiteCLIBridge::runRawCLI(call.targetApp, call.arguments, {}, defaultTimeoutSeconds);
        });
        return true;
    }
    if (m_runtime.isRunning(request.to) && m_bus.enqueue(envelope)) {
        VornSuiteCommandBus::notify(m_notifier, request.to);
        return true;
    }
    return false;
}
