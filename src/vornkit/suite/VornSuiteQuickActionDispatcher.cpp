/*
 * Routes a quick action by its kind's execution style and turns the outcome into at most one line
 * of feedback. Headless kinds become a sender request that the runner carries out, and the
 * result's summary is reported, or a fixed text when it is empty. Other kinds are written to the
 * target's slot within the call, then signalled or opened, and the outcome picks the text.
 */
#include "vornkit/suite/VornSuiteQuickActionDispatcher.h"

#include <utility>

#include "vornkit/core/VornClock.h"
#include "vornkit/core/VornUUID.h"
#include "vornkit/language/VornText.h"
#include "vornkit/suite/VornSuiteAppRuntime.h"
#include "vornkit/suite/VornSuiteCommandBus.h"
#include "vornkit/suite/VornSuiteQuickActions.h"

VornSuiteQuickActionDispatcher::VornSuiteQuickActionDispatcher(VornSuiteCommandBus& bus, VornSuiteNotifier& notifier,
                                                               VornSuiteAppRuntime& runtime, const VornClock& clock,
                                                               Execute execute, Runner runner)
    : m_bus(bus), m_notifier(notifier), m_runtime(runtime), m_clock(clock), m_execute(std::move(execute)),
      m_runner(std::move(runner))
{
    // With no runner given, work and `done` both run on the calling thread, so `runHeadless`
    // blocks and feedback arrives before `trigger` returns.
    if (!m_runner) {
        m_runner = [](std::function<VornSuiteCommandResult()> work, std::function<void(VornSuiteCommandResult)> done) {
            done(work());
        };
    }
}

VornSuiteQuickActionDispatcher::InterfaceOutcome
VornSuiteQuickActionDispatcher::sendToInterface(VornSuiteCommandKind kind, VornSuiteApp source, VornSuiteApp target,
                                                bool bringToFront)
{
    const VornSuiteCommandEnvelope envelope {VornUUID::random(), m_clock.now(), source, target, kind,
                                             std::nullopt, std::nullopt, std::nullopt};
    // Read once, so the install check and the later choice between signal and start rest on the
    // same answer even if the target starts or quits meanwhile.
    const bool running = m_runtime.isRunning(target);
    // Tested before the write, so an unreachable target gets no command in its slot. A running
    // target passes even if no installed copy is known.
    if (!running && !m_runtime.isInstalled(target)) {
        return InterfaceOutcome::notInstalled;
    }
    if (!m_bus.enqueue(envelope)) {
        return InterfaceOutcome::writeFailed;
    }
    if (running) {
        if (!VornSuiteCommandBus::notify(m_notifier, target)) {
            return InterfaceOutcome::signalFailed;
        }
        // Comes after the signal and does not change the outcome, which is already settled as
        // delivered.
        if (bringToFront) {
            m_runtime.launch(target);
        }
        return InterfaceOutcome::delivered;
    }
    // Not running: the sibling reads its slot when it starts, so no signal.
    const auto entry = m_runtime.installedEntry(target);
    // The lookup is separate from the `isInstalled` test above and may come back empty, so it is
    // tested before use.
    if (!entry) {
        return InterfaceOutcome::notInstalled;
    }
    return m_runtime.open(target, *entry, bringToFront) ? InterfaceOutcome::opened : InterfaceOutcome::openFailed;
}

void VornSuiteQuickActionDispatcher::runHeadless(VornSuiteCommandKind kind, VornSuiteApp source, VornSuiteApp target,
                                                 std::function<void(VornSuiteCommandResult)> done)
{
    VornSuiteCommandSender::Request request;
    request.kind = kind;
    request.from = source;
    request.to = target;
    request.launchIfNeeded = false;
    request.bringToFront = false;
    // The work holds its own copy of the callable instead of `this`, since a runner may carry it
    // out on another thread after this call has returned.
    Execute execute = m_execute;
    m_runner([execute = std::move(execute), request] { return execute(request); }, std::move(done));
}

void VornSuiteQuickActionDispatcher::trigger(const VornSuiteQuickAction& action, VornSuiteApp source,
                                             VornLanguage language, const Feedback& feedback)
{
    const VornSuiteApp target = action.target;
    if (VornSuiteCommandKinds::isHeadlessFeature(action.kind)) {
        // The action holds its success texts as views and may be gone when a deferred run ends, so
        // they are copied into strings, and the feedback callable is copied too.
        runHeadless(action.kind, source, target,
                    [feedback, target, language, en = std::string(action.successEN),
                     tr = std::string(action.successTR)](const VornSuiteCommandResult& result) {
                        // Tested only now because a missing listener silences the report, not the
                        // command.
                        if (!feedback) {
                            return;
                        }
                        if (result.succeeded) {
                            feedback(!result.summary.empty() ? result.summary : vornText(en, tr, language));
                        } else {
                            feedback(!result.summary.empty() ? result.summary
                                                             : VornSuiteQuickActions::toolMissingText(target, language));
                        }
                    });
        return;
    }
    const InterfaceOutcome outcome = sendToInterface(action.kind, source, target, action.bringToFront);
    if (!feedback) {
        return;
    }
    switch (outcome) {
    case InterfaceOutcome::delivered:
    // An opened app has not read its slot yet, but the command is written and the start requested,
    // so it gets the same success text.
    case InterfaceOutcome::opened:
        feedback(vornText(action.successEN, action.successTR, language));
        return;
    case InterfaceOutcome::signalFailed:
        feedback(VornSuiteQuickActions::signalFailedText(target, language));
        return;
    case InterfaceOutcome::notInstalled:
    case InterfaceOutcome::writeFailed:
    case InterfaceOutcome::openFailed:
        feedback(VornSuiteQuickActions::notInstalledText(target, language));
        return;
    }
}
