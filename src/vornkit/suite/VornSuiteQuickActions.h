#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vornkit/language/VornLanguage.h"
#include "vornkit/suite/VornSuiteApp.h"
#include "vornkit/suite/VornSuiteQuickAction.h"

class VornSuiteAppRuntime;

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
