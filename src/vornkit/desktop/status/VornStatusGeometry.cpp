/*
 * Works out the texts, widths and colour roles that the status widgets show, as free functions
 * that keep no state. The offload functions read a progress record, and the pill and card
 * functions read a memory summary. Numbers are checked for NaN and clamped before they become
 * integers or widths, because converting NaN or an out-of-range double to an integer is undefined.
 */
#include "vornkit/desktop/status/VornStatusGeometry.h"

#include <algorithm>
#include <cmath>

#include "vornkit/language/VornText.h"
#include "vornkit/utilities/VornByteFormatter.h"

namespace VornStatusGeometry {
namespace {

constexpr double maxShownPercent = 1'000'000;

// Negative, NaN and infinite widths all become 0.
double nonNegativeWidth(double width)
{
    return std::isfinite(width) && width > 0 ? width : 0;
}

} // namespace

std::string offloadPercentText(double fraction)
{
    // NaN needs its own test, since clamping would let it through.
    if (std::isnan(fraction)) {
        return "0%";
    }
    // Clamping before the conversion keeps infinities and huge values out of the integer range's edge.
    const double percent = std::clamp(fraction * 100, -maxShownPercent, maxShownPercent);
    return std::to_string(static_cast<std::int64_t>(std::round(percent))) + "%";
}

double offloadFillWidth(double fraction, double barWidth, double maxWidth)
{
    const double bar = nonNegativeWidth(barWidth);
    // The limit is never below the bar, even if the caller passes a smaller maxWidth.
    const double limit = std::max(bar, nonNegativeWidth(maxWidth));
    if (std::isnan(fraction) || fraction <= 0) {
        return 0;
    }
    // +infinity scales to +infinity and ends at the limit; nothing wider than the limit is ever drawn.
    const double scaled = bar > 0 ? fraction * bar : 0;
    // On a bar of 200 with a limit of 260, 0.01 scales to 2 and is raised to 6, 1.25 gives 250,
    // and 2 stops at 260. The limit is applied last, so it also beats the minimum of 6.
    return std::min(std::max(6.0, scaled), limit);
}

Role offloadAccent(const VornHeapOffloadLiveProgress& progress)
{
    // Completion comes first, so a finished run shows success whatever the pressure.
    if (progress.isCompletedSummary) {
        return Role::success;
    }
    if (progress.livePressure == "critical") {
        return Role::danger;
    }
    if (progress.livePressure == "warning") {
        return Role::warning;
    }
    return Role::accentViolet;
}

// `step` counts on the same scale as stepIndex. In a running record at step 2, step 1 is done, 2
// is active and takes the accent, and 3 and 4 are pending.
StepLook offloadStep(const VornHeapOffloadLiveProgress& progress, int step)
{
    const std::int64_t current = progress.stepIndex;
    StepLook look;
    if (progress.isCompletedSummary) {
        // A completed summary marks every step done, whatever stepIndex says.
        look.done = true;
        look.active = progress.isRunning && step == current;
    } else if (progress.isRunning) {
        look.done = step < current;
        look.active = step == current;
    } else {
        // A stopped run that is not completed has no active step; the one it stopped at counts as
        // pending.
        look.done = step < current;
    }
    if (look.done) {
        look.role = Role::success;
        look.fillOpacity = look.active ? 0.22 : 0.14;
    } else if (look.active) {
        // `role` keeps its default here, so the caller must look at usesAccent first.
        look.usesAccent = true;
        look.fillOpacity = 0.22;
    } else {
        look.role = Role::textMuted;
        look.fillOpacity = 0.06;
    }
    return look;
}

std::string offloadStepChipText(const VornHeapOffloadLiveProgress& progress, VornLanguage language)
{
    if (progress.isCompletedSummary) {
        return vornText("DONE", "TAMAMLANDI", language);
    }
    const std::string numbers = std::to_string(progress.stepIndex) + "/" + std::to_string(progress.totalSteps);
    return vornText("STEP " + numbers, "ADIM " + numbers, language);
}

std::string offloadByteCounterText(const VornHeapOffloadLiveProgress& progress)
{
    if (!progress.isRunning || progress.targetBytes < 1) {
        return {};
    }
    return VornByteFormatter::format(progress.allocatedBytes) + " / " + VornByteFormatter::format(progress.targetBytes);
}

bool isExpansionActive(const VornVirtualMemorySummary& summary)
{
    return summary.hasVirtualDiskExpansion();
}

// Order matters: an active expansion hides a pressure warning, but never a critical pressure.
Role pillRole(const VornVirtualMemorySummary& summary)
{
    if (summary.pressureLevel == "critical") {
        return Role::danger;
    }
    if (isExpansionActive(summary)) {
        return Role::accentViolet;
    }
    if (summary.pressureLevel == "warning") {
        return Role::warning;
    }
    return Role::accentCyan;
}

std::string pillTitle(const VornVirtualMemorySummary& summary, VornLanguage language)
{
    const std::string prefix = vornText("VM", "Sanal Bellek", language);
    const std::string compact = summary.compactBadgeText();
    return compact.empty() ? prefix + " ON" : prefix + ": " + compact;
}

// Warning pressure has no colour of its own here: without an expansion the card is cyan when swap
// is in use, else success.
Role cardStatusRole(const VornVirtualMemorySummary& summary)
{
    if (summary.pressureLevel == "critical") {
        return Role::danger;
    }
    if (isExpansionActive(summary)) {
        return Role::accentViolet;
    }
    if (summary.swapUsedBytes >= 1) {
        return Role::accentCyan;
    }
    return Role::success;
}

double gaugeFillWidth(double fraction, double width)
{
    const double track = nonNegativeWidth(width);
    if (std::isnan(fraction) || fraction <= 0) {
        return 0;
    }
    if (fraction >= 1) {
        return track;
    }
    // On a track of 200, a fraction of 0.01 gives 2 and is raised to 4, while 0.5 gives 100.
    return std::min(std::max(fraction * track, 4.0), std::max(track, 4.0));
}

int wholePercent(double percent)
{
    if (std::isnan(percent)) {
        return 0;
    }
    // Clamping first keeps infinities and huge values out of the conversion to int.
    return static_cast<int>(std::round(std::clamp(percent, 0.0, 100.0)));
}

} // namespace VornStatusGeometry
