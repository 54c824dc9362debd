/*
 * Passes commands between apps through one slot file per target. A sender calls enqueue and then
 * notify, in that order, because a listener reads the slot as soon as the signal arrives. On the
 * receiving side, startListening ties the signal and one delayed look to consumePendingCommand,
 * which claims the file, reads it, removes it and lets accept judge the content. Peeking goes
 * through the same tests but leaves both the file and the remembered ids as they were for that
 * command.
 */
#include "vornkit/suite/VornSuiteCommandBus.h"

#include <unistd.h>

#include <cmath>

#include "vornkit/core/VornClock.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/suite/VornSuiteRecordError.h"
#include "vornkit/suite/VornSuiteSharedFolder.h"

VornSuiteCommandBus::Listener::~Listener()
{
    // The timer goes first because its closure holds a plain pointer to this listener.
    m_initialPoll.reset();
    m_notifier.removeObserver(m_token);
}

VornSuiteCommandBus::VornSuiteCommandBus(const std::optional<std::filesystem::path>& baseDirectory)
    : m_commandsDirectory(baseDirectory ? *baseDirectory / "Commands"
                                        : VornPaths::suiteDataDirectory() / "SuiteTelemetry" / "Commands"),
      m_owner(::geteuid())
{
}

VornSuiteCommandBus& VornSuiteCommandBus::shared()
{
    // Built on the first call, with the default folder; C++ makes this initialisation happen once
    // even when threads race for it.
    static VornSuiteCommandBus bus;
    return bus;
}

std::filesystem::path VornSuiteCommandBus::slotPath(VornSuiteApp app) const
{
    return m_commandsDirectory / (VornSuiteApps::lowercaseName(app) + "-cmd.json");
}

std::string VornSuiteCommandBus::notificationName(VornSuiteApp app)
{
    return "com.zarquelon.suite.command." + VornSuiteApps::lowercaseName(app);
}

bool VornSuiteCommandBus::enqueue(const VornSuiteCommandEnvelope& envelope)
{
    // Encoding comes before any disk work, so an envelope that cannot be encoded leaves a waiting
    // command untouched.
    std::string json;
    try {
        json = envelope.encode();
    } catch (const std::exception&) {
        return false;
    }
    try {
        VornPrivateFile::ensurePrivateDirectory(m_commandsDirectory);
    } catch (const std::exception&) {
        return false;
    }
    if (!VornSuiteSharedFolder::tightenOwnedFolder(m_commandsDirectory, m_owner)) {
        return false;
    }
    return VornSuiteSharedFolder::writePrivate(slotPath(envelope.targetApp), json);
}

// Judges slot content in order: present, decodable, meant for `app`, fresh, not yet accepted. Only
// a command that passes everything is remembered, and only when `remember` is set, so a refused
// one leaves no trace in m_accepted.
std::optional<VornSuiteCommandEnvelope> VornSuiteCommandBus::accept(std::optional<std::string> content,
                                                                    VornSuiteApp app, TimePoint now,
                                                                    double maxAgeSeconds, bool remember)
{
    if (!content) {
        return std::nullopt;
    }
    std::optional<VornSuiteCommandEnvelope> envelope;
    try {
        envelope = VornSuiteCommandEnvelope::decode(*content);
    } catch (const VornSuiteRecordError&) {
        return std::nullopt;
    }
    // The slot's file name alone does not decide: an envelope for another app is refused even when
    // it lies in this app's slot.
    if (envelope->targetApp != app) {
        return std::nullopt;
    }
    // In seconds on each side first: the stamp may lie anywhere the clock can hold, and the difference of two
    // such points need not.
    const double age = std::chrono::duration<double>(now.time_since_epoch()).count() -
                       std::chrono::duration<double>(envelope->timestamp.time_since_epoch()).count();
    // With a limit of 25, ages from -10 to 25 seconds pass, both ends included. The negated
    // comparison also refuses when the limit is NaN.
    if (!(age <= maxAgeSeconds) || age < -futureSkewSeconds) {
        return std::nullopt;
    }
    // Held from the lookup to the insertion, so two threads bringing the same id cannot both pass.
    // Reading and decoding happen outside it.
    std::lock_guard lock(m_lock);
    // Expired ids are dropped here, on peeks too, which keeps the map from growing with every
    // command ever run.
    std::erase_if(m_accepted, [&](const auto& entry) { return entry.second < now; });
    if (m_accepted.contains(envelope->id)) {
        return std::nullopt;
    }
    if (remember) {
        // Kept until the stamp is too old to pass any acceptance again (at least the skew, whatever the age).
        const double keep = std::max(maxAgeSeconds, futureSkewSeconds) + futureSkewSeconds;
        // For a limit of 25 the id is kept until 35 seconds after the stamp (25 + 10); for a limit
        // of 5, until 20 seconds after it (10 + 10). An infinite limit cannot become a clock
        // duration, so one day stands in for it.
        m_accepted.emplace(envelope->id,
                           envelope->timestamp + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                     std::chrono::duration<double>(std::isfinite(keep) ? keep : 86400.0)));
    }
    return envelope;
}

std::optional<VornSuiteCommandEnvelope> VornSuiteCommandBus::peekPendingCommand(VornSuiteApp app, TimePoint now,
                                                                               double maxAgeSeconds)
{
    if (!VornSuiteSharedFolder::tightenOwnedFolder(m_commandsDirectory, m_owner)) {
        return std::nullopt;
    }
    // The id is not remembered, so a later consume can still accept the same command.
    return accept(VornSuiteSharedFolder::readTrusted(slotPath(app), maxSlotBytes, m_owner), app, now, maxAgeSeconds,
                  false);
}

std::optional<VornSuiteCommandEnvelope> VornSuiteCommandBus::consumePendingCommand(VornSuiteApp app, TimePoint now,
                                                                                  double maxAgeSeconds)
{
    if (!VornSuiteSharedFolder::tightenOwnedFolder(m_commandsDirectory, m_owner)) {
        return std::nullopt;
    }
    // Nothing claimed means there is nothing to run, which is the usual outcome when another
    // reader took the slot first.
    const auto claimed = VornSuiteSharedFolder::claim(slotPath(app));
    if (!claimed) {
        return std::nullopt;
    }
    auto content = VornSuiteSharedFolder::readTrusted(*claimed, maxSlotBytes, m_owner);
    // Removed before decoding, whatever it held: a link goes, never what it points to.
    VornSuiteSharedFolder::removeQuietly(*claimed);
    // The file is already gone, so a command refused here, for example as too old, is lost and not
    // put back.
    return accept(std::move(content), app, now, maxAgeSeconds, true);
}

bool VornSuiteCommandBus::notify(VornSuiteNotifier& notifier, VornSuiteApp target)
{
    // Every target shares one signal; the raw app value travels as its argument, and listeners
    // filter on it.
    return notifier.post(VornSuiteSignals::command, std::string(VornSuiteApps::rawValue(target)));
}

std::unique_ptr<VornSuiteCommandBus::Listener> VornSuiteCommandBus::startListening(VornSuiteApp app,
                                                                                  VornSuiteNotifier& notifier,
                                                                                  VornTimerPort& timers,
                                                                                  const VornClock& clock,
                                                                                  Handler handler)
{
    // The signal closure and the timer closure share this one handler, so any state it carries is
    // not split between copies.
    auto shared = std::make_shared<Handler>(std::move(handler));
    // Holds the bus and the clock by reference, so both must outlive the listener.
    auto consume = [this, app, &clock, shared] {
        if (auto envelope = consumePendingCommand(app, clock.now(), listenerMaxAgeSeconds)) {
            (*shared)(*envelope);
        }
    };
    const std::string raw(VornSuiteApps::rawValue(app));
    const auto token = notifier.observe(VornSuiteSignals::command, [consume, raw](const std::string& argument) {
        if (argument == raw) {
            consume();
        }
    });
    // Plain new, because the constructor is private and std::make_unique is no friend. Owning the
    // token at once means the observer is removed even if scheduling the timer throws.
    std::unique_ptr<Listener> listener(new Listener(notifier, token));
    Listener* raw_listener = listener.get();
    listener->m_initialPoll = timers.scheduleRepeating(initialPollDelay, [raw_listener, consume] {
        // One look only. Dropping the timer also drops this closure, so work on a copy.
        auto run = consume;
        raw_listener->m_initialPoll.reset();
        // Last on purpose: the handler may destroy the listener, and nothing here touches it
        // afterwards.
        run();
    });
    return listener;
}

VornSuiteNotifier::Token VornSuiteCommandBus::observeDataChanged(VornSuiteApp app, VornSuiteNotifier& notifier,
                                                                 std::function<void()> handler)
{
    // The closure owns its copy of the app's raw value and the handler, and needs no bus.
    return notifier.observe(VornSuiteSignals::dataChanged,
                            [raw = std::string(VornSuiteApps::rawValue(app)), handler = std::move(handler)](
                                const std::string& argument) {
                                if (argument == raw) {
                                    handler();
                                }
                            });
}
