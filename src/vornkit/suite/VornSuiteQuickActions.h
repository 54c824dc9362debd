#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vornkit/localization/VornLanguage.h"
#include "vornkit/suite/VornSuiteApp.h"
#include "vornkit/suite/VornSuiteCommandKind.h"
#include "vornkit/suite/VornSuiteCommandResult.h"
#include "vornkit/suite/VornSuiteCommandSender.h"

class VornClock;
class VornSuiteAppRuntime;
class VornSuiteCommandBus;
class VornSuiteNotifier;

// The colour roles of the quick-action chips; the desktop layer maps them to glass colours.
enum class VornSuiteQuickActionTint {
    accentViolet, // #A98BFF
    warning,
    danger,
    rose, // #FF6B81
    accentCyan, // #38E8FF
};

// One chip of the quick-actions row, its texts already resolved in the row's language.
struct VornSuiteQuickAction {
    int number = 0; // place in the catalogue, 1 to 9
    VornSuiteApp target = VornSuiteApp::vornHeap;
    VornSuiteCommandKind kind = VornSuiteCommandKind::heapSmartOffload;
    std::string title;
    std::string tooltip;
    std::string_view symbol;
    VornSuiteQuickActionTint tint = VornSuiteQuickActionTint::accentViolet;
    bool emphasized = false;
    bool bringToFront = false;
    std::string_view successEN;
    std::string_view successTR;

    bool operator==(const VornSuiteQuickAction&) const = default;
};

namespace VornSuiteQuickActions {

// The three siblings that take quick actions, in the order their groups are shown.
inline constexpr std::array<VornSuiteApp, 3> siblings {VornSuiteApp::vornHeap, VornSuiteApp::vornReap,
                                                       VornSuiteApp::vornGauge};

// Answers whether a sibling can take commands here: its tool is found, else it is installed.
using Availability = std::function<bool(VornSuiteApp)>;

// The standard answer: the tool search first, the installed-app lookup only when no tool is found.
[[nodiscard]] Availability availability(const VornSuiteAppRuntime& runtime,
                                        std::function<bool(VornSuiteApp)> cliAvailable);

// A sibling's group is shown when it is not the host and is available.
[[nodiscard]] bool isGroupShown(VornSuiteApp sibling, VornSuiteApp currentApp, const Availability& available);
// True when at least one group is shown; the row shows nothing at all otherwise.
[[nodiscard]] bool isAnyGroupShown(VornSuiteApp currentApp, const Availability& available);

// The chips in catalogue order. `frozenAppCount` and `problematicCount` are absent when the host has no
// record; a count of 1 or more adds the thaw chip and counts the kill chip.
[[nodiscard]] std::vector<VornSuiteQuickAction> visibleActions(VornSuiteApp currentApp,
                                                               std::optional<std::int64_t> frozenAppCount,
                                                               std::optional<std::int64_t> problematicCount,
                                                               bool compact, VornLanguage language,
                                                               const Availability& available);

// "VornHeap is not installed" and its Turkish form.
[[nodiscard]] std::string notInstalledText(VornSuiteApp target, VornLanguage language);
// "VornHeap CLI is unavailable" and its Turkish form.
[[nodiscard]] std::string toolMissingText(VornSuiteApp target, VornLanguage language);
// "Failed to send command to VornHeap." and its Turkish form.
[[nodiscard]] std::string signalFailedText(VornSuiteApp target, VornLanguage language);

} // namespace VornSuiteQuickActions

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
