/*
 * Describes each command kind by its raw name, its execution style and the app that owns it. All
 * of this sits in one compile-time table: lookups by kind index straight into it, while a lookup
 * by name goes through the list of kinds derived from it. The styles have their own pair of
 * conversions to and from text.
 */
#include "vornkit/suite/VornSuiteCommandKind.h"

#include <array>
#include <cstddef>

#include "vornkit/core/VornEnumFromRaw.h"

namespace VornSuiteCommandKinds {
namespace {

using Style = VornSuiteCommandExecutionStyle;
using Kind = VornSuiteCommandKind;
using App = VornSuiteApp;

struct Row {
    Kind kind;
    std::string_view raw;
    Style style;
    App app;
};

// A row's position must equal its enumerator's number, since rowOf finds it by index: gaugeShowHUD
// has to be number 5 and keloLockVault number 14. A new kind needs its row at the matching place,
// not merely somewhere in the list.
constexpr std::array rows {
    Row {Kind::reapKillProcess, "reapKillProcess", Style::headlessFeature, App::vornReap},
    Row {Kind::reapTerminateProcess, "reapTerminateProcess", Style::headlessFeature, App::vornReap},
    Row {Kind::reapListFrozen, "reapListFrozen", Style::headlessFeature, App::vornReap},
    Row {Kind::heapOptimize, "heapOptimize", Style::headlessFeature, App::vornHeap},
    Row {Kind::heapOpenDashboard, "heapOpenDashboard", Style::openUI, App::vornHeap},
    Row {Kind::gaugeShowHUD, "gaugeShowHUD", Style::overlayOrMiniUI, App::vornGauge},
    Row {Kind::calmToggleTimer, "calmToggleTimer", Style::headlessFeature, App::vornCalm},
    Row {Kind::agendaAddTask, "agendaAddTask", Style::headlessFeature, App::vornAgenda},
    Row {Kind::shellOpenSSH, "shellOpenSSH", Style::openUI, App::vornShell},
    Row {Kind::tuneShowMiniPlayer, "tuneShowMiniPlayer", Style::overlayOrMiniUI, App::vornTune},
    Row {Kind::faderToggleMute, "faderToggleMute", Style::headlessFeature, App::vornFader},
    Row {Kind::queryRunSQL, "queryRunSQL", Style::headlessFeature, App::vornQuery},
    Row {Kind::queryOpenConnection, "queryOpenConnection", Style::openUI, App::vornQuery},
    Row {Kind::sweepClean, "sweepClean", Style::headlessFeature, App::vornSweep},
    Row {Kind::keloLockVault, "keloLockVault", Style::headlessFeature, App::vornKelo},
    Row {Kind::keloUnlockVault, "keloUnlockVault", Style::openUI, App::vornKelo},
    Row {Kind::keloQuickSearch, "keloQuickSearch", Style::openUI, App::vornKelo},
    Row {Kind::keloCopyTOTP, "keloCopyTOTP", Style::headlessFeature, App::vornKelo},
    Row {Kind::keloInjectEnv, "keloInjectEnv", Style::headlessFeature, App::vornKelo},
    Row {Kind::heapSmartOffload, "heapSmartOffload", Style::headlessFeature, App::vornHeap},
    Row {Kind::heapThawAll, "heapThawAll", Style::headlessFeature, App::vornHeap},
    Row {Kind::heapOpenDiskLab, "heapOpenDiskLab", Style::openUI, App::vornHeap},
    Row {Kind::reapAllFrozen, "reapAllFrozen", Style::headlessFeature, App::vornReap},
    Row {Kind::reapOpenCrosshair, "reapOpenCrosshair", Style::overlayOrMiniUI, App::vornReap},
    Row {Kind::reapToggleQuickHUD, "reapToggleQuickHUD", Style::overlayOrMiniUI, App::vornReap},
    Row {Kind::reapOpenAnalytics24h, "reapOpenAnalytics24h", Style::openUI, App::vornReap},
    Row {Kind::gaugeToggleHUD, "gaugeToggleHUD", Style::overlayOrMiniUI, App::vornGauge},
    Row {Kind::gaugeOpenThermalsPower, "gaugeOpenThermalsPower", Style::openUI, App::vornGauge},
};

// Copied from the rows at compile time, in the same order and with the same length, so the list of
// kinds needs no upkeep of its own.
constexpr std::array<Kind, rows.size()> kinds = [] {
    std::array<Kind, rows.size()> list {};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        list[i] = rows[i].kind;
    }
    return list;
}();

// Row::kind is not compared with the argument, so a misplaced row would silently give another
// kind's name, style and app. A number past the end of the table makes at() throw
// std::out_of_range.
const Row& rowOf(Kind kind)
{
    return rows.at(static_cast<std::size_t>(kind));
}

} // namespace

std::span<const VornSuiteCommandKind> all()
{
    // The span views a constant with static storage, so callers may keep it for the life of the
    // program.
    return kinds;
}

std::string_view rawValue(VornSuiteCommandKind kind)
{
    // Views a string literal, so the result stays valid without a copy.
    return rowOf(kind).raw;
}

std::optional<VornSuiteCommandKind> fromRaw(std::string_view raw)
{
    // Compares against the same names that rawValue returns, so writing and reading cannot drift
    // apart.
    return vornEnumFromRaw<VornSuiteCommandKind>(all(), raw, [](VornSuiteCommandKind kind) { return rawValue(kind); });
}

VornSuiteCommandExecutionStyle executionStyle(VornSuiteCommandKind kind)
{
    return rowOf(kind).style;
}

VornSuiteApp owningApp(VornSuiteCommandKind kind)
{
    return rowOf(kind).app;
}

std::string_view styleRawValue(VornSuiteCommandExecutionStyle style)
{
    // There is no default case, so compilers that check enum switches can point out a style added
    // later without a name.
    switch (style) {
    case Style::headlessFeature:
        return "headlessFeature";
    case Style::overlayOrMiniUI:
        return "overlayOrMiniUI";
    case Style::openUI:
        return "openUI";
    }
    return "headlessFeature"; // unreachable
}

std::optional<VornSuiteCommandExecutionStyle> styleFromRaw(std::string_view raw)
{
    // A new style must be added to this list as well, or its name will not be recognised. The
    // match is exact: "openUI" is found on the third step, "openui" gives nothing.
    for (Style style : {Style::headlessFeature, Style::overlayOrMiniUI, Style::openUI}) {
        if (styleRawValue(style) == raw) {
            return style;
        }
    }
    return std::nullopt;
}

} // namespace VornSuiteCommandKinds
