#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "vornkit/suite/VornSuiteApp.h"

// How a command kind is carried out at its target.
enum class VornSuiteCommandExecutionStyle { headlessFeature, overlayOrMiniUI, openUI };

// The commands the buses route: this application's five, and the sibling kinds the framework names. A kind's
// raw value is its case name; the lower-case prefix names the app that carries it out.
enum class VornSuiteCommandKind {
    reapKillProcess,
    reapTerminateProcess,
    reapListFrozen,
    heapOptimize,
    heapOpenDashboard,
    gaugeShowHUD,
    calmToggleTimer,
    agendaAddTask,
    shellOpenSSH,
    tuneShowMiniPlayer,
    faderToggleMute,
    queryRunSQL,
    queryOpenConnection,
    sweepClean,
    keloLockVault,
    keloUnlockVault,
    keloQuickSearch,
    keloCopyTOTP,
    keloInjectEnv,
    heapSmartOffload,
    heapThawAll,
    heapOpenDiskLab,
    reapAllFrozen,
    reapOpenCrosshair,
    reapToggleQuickHUD,
    reapOpenAnalytics24h,
    gaugeToggleHUD,
    gaugeOpenThermalsPower,
};

namespace VornSuiteCommandKinds {

[[nodiscard]] std::span<const VornSuiteCommandKind> all();
[[nodiscard]] std::string_view rawValue(VornSuiteCommandKind kind);
// Exact, case-sensitive match against the raw values.
[[nodiscard]] std::optional<VornSuiteCommandKind> fromRaw(std::string_view raw);
[[nodiscard]] VornSuiteCommandExecutionStyle executionStyle(VornSuiteCommandKind kind);
[[nodiscard]] inline bool isHeadlessFeature(VornSuiteCommandKind kind)
{
    return executionStyle(kind) == VornSuiteCommandExecutionStyle::headlessFeature;
}
// The app named by the kind's prefix: the one that carries the command out.
[[nodiscard]] VornSuiteApp owningApp(VornSuiteCommandKind kind);

[[nodiscard]] std::string_view styleRawValue(VornSuiteCommandExecutionStyle style);
[[nodiscard]] std::optional<VornSuiteCommandExecutionStyle> styleFromRaw(std::string_view raw);

} // namespace VornSuiteCommandKinds
