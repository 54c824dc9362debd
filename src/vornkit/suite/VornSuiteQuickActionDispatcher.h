#pragma once

#include <functional>
#include <string>

#include "vornkit/language/VornLanguage.h"
#include "vornkit/suite/VornSuiteApp.h"
#include "vornkit/suite/VornSuiteCommandKind.h"
#include "vornkit/suite/VornSuiteCommandResult.h"
#include "vornkit/suite/VornSuiteCommandSender.h"
#include "vornkit/suite/VornSuiteQuickAction.h"

class VornClock;
class VornSuiteAppRuntime;
class VornSuiteCommandBus;
class VornSuiteNotifier;

// Sends quick actions to the siblings. Window kinds go through the target's slot file and signal (or a start
// of the app); headless kinds through the command sender, whose blocking call the runner may move off the
// caller's thread. A success is reported only when the command was handed over: written and announced to a
// running sibling, or written and its app asked to start.
class VornSuiteQuickActionDispatcher {
public:
    using Feedback = std::function<void(const std::string&)>;
    using Execute = std::function<VornSuiteCommandResult(const VornSuiteCommandSender::Request&)>;
    // Calls `work` (perhaps on another thread) and then `done` with its result on the caller's thread.
    using Runner = std::function<void(std::function<VornSuiteCommandResult()> work,
                                      std::function<void(VornSuiteCommandResult)> done)>;

    enum class InterfaceOutcome {
        delivered, // written and announced to the running sibling
        opened, // written, and the installed sibling asked to start
        notInstalled, // neither running nor installed, or its entry vanished
        writeFailed, // the slot could not be written
        signalFailed, // written, but the running sibling could not be told
        openFailed, // written, but the start request could not be made
    };

    static constexpr double headlessTimeoutSeconds = 45;

    // `execute` defaults to `sender.execute`-style calls made by the caller; `runner` defaults to running
    // inline. The references must outlive every dispatch, including headless ones still under way.
    VornSuiteQuickActionDispatcher(VornSuiteCommandBus& bus, VornSuiteNotifier& notifier, VornSuiteAppRuntime& runtime,
                                   const VornClock& clock, Execute execute, Runner runner = {});

    // The row's dispatch: the path follows the kind's execution style; `feedback` gets one line at most.
    void trigger(const VornSuiteQuickAction& action, VornSuiteApp source, VornLanguage language,
                 const Feedback& feedback);

    // The headless path alone: `done` receives the sender's result.
    void runHeadless(VornSuiteCommandKind kind, VornSuiteApp source, VornSuiteApp target,
                     std::function<void(VornSuiteCommandResult)> done);
    // The window path alone, within the call.
    InterfaceOutcome sendToInterface(VornSuiteCommandKind kind, VornSuiteApp source, VornSuiteApp target,
                                     bool bringToFront);

    [[nodiscard]] VornSuiteAppRuntime& runtime() const { return m_runtime; }

private:
    VornSuiteCommandBus& m_bus;
    VornSuiteNotifier& m_notifier;
    VornSuiteAppRuntime& m_runtime;
    const VornClock& m_clock;
    Execute m_execute;
    Runner m_runner;
};
