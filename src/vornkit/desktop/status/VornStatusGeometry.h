#pragma once

#include <cstdint>
#include <string>

#include "vornkit/language/VornLanguage.h"
#include "vornkit/suite/VornHeapLiveStatus.h"
#include "vornkit/suite/VornVirtualMemorySummary.h"

// The arithmetic and the choices of the status widgets, apart from their drawing. Every fraction may come
// from another app's file: a value that is not a number or out of range never reaches an integer conversion
// or an unclamped width.
namespace VornStatusGeometry {

// Colour roles; the widgets map them to glass colours.
enum class Role { success, warning, danger, accentViolet, accentCyan, textMuted, textSecondary };

// ---- Offload progress banner

// "42%": the fraction × 100 rounded half away from zero. Above 1 it is shown as it is ("125%"); a value that
// is not a number shows "0%", and the shown range is held to ±1,000,000 % so the text stays short.
[[nodiscard]] std::string offloadPercentText(double fraction);
// The fill's width on a bar `barWidth` wide: max(6 when the fraction is above 0 else 0, fraction × width),
// at most `maxWidth` (the room the banner has; a fraction of 1.25 may pass the track but not the banner).
// Not a number gives 0; infinity gives `maxWidth`.
[[nodiscard]] double offloadFillWidth(double fraction, double barWidth, double maxWidth);
[[nodiscard]] Role offloadAccent(const VornHeapOffloadLiveProgress& progress);

enum class StepState { pending, active, done };
struct StepLook {
    bool done = false;
    bool active = false;
    Role role = Role::textMuted; // accent stands for the banner's accent
    bool usesAccent = false;
    double fillOpacity = 0.06;
};
[[nodiscard]] StepLook offloadStep(const VornHeapOffloadLiveProgress& progress, int step);
// "DONE" for a completed run, else "STEP 2/4" (Turkish "TAMAMLANDI", "ADIM 2/4").
[[nodiscard]] std::string offloadStepChipText(const VornHeapOffloadLiveProgress& progress, VornLanguage language);
// Shown only while running with a target of at least one byte: "512.0 MB / 2.00 GB".
[[nodiscard]] std::string offloadByteCounterText(const VornHeapOffloadLiveProgress& progress);

// ---- Virtual-memory header pill

[[nodiscard]] bool isExpansionActive(const VornVirtualMemorySummary& summary);
[[nodiscard]] Role pillRole(const VornVirtualMemorySummary& summary);
// "VM: Pool 64.00 GB + Swap 1.20 GB", or "VM ON" when there is nothing to list.
[[nodiscard]] std::string pillTitle(const VornVirtualMemorySummary& summary, VornLanguage language);

// ---- Virtual-memory gauge card

[[nodiscard]] Role cardStatusRole(const VornVirtualMemorySummary& summary);
// A gauge's fill on a track `width` wide: the full width from 1 on, none for 0, negative or not a number, and at
// least 4 points for any positive fraction.
[[nodiscard]] double gaugeFillWidth(double fraction, double width);
// A percentage held within 0 to 100 and rounded half away from zero; not a number gives 0.
[[nodiscard]] int wholePercent(double percent);

} // namespace VornStatusGeometry
