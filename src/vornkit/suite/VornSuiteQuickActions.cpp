/*
 * Holds the fixed catalogue of quick actions and builds from it the chips that a given host app
 * shows. `visibleActions` walks the siblings in order, skips the host and unavailable ones,
 * filters the rows by compact mode and frozen count, and resolves their texts in the given
 * language. `isAnyGroupShown` uses the same group test, so the two agree on which siblings count.
 * Nothing is kept between calls: counts, language and availability come from the caller each time.
 * The remaining functions word the failures that the dispatcher reports.
 */
#include "vornkit/suite/VornSuiteQuickActions.h"

#include <utility>

#include "vornkit/language/VornText.h"
#include "vornkit/suite/VornSuiteAppRuntime.h"

namespace VornSuiteQuickActions {
namespace {

using App = VornSuiteApp;
using Kind = VornSuiteCommandKind;
using Tint = VornSuiteQuickActionTint;

// Decides when a row becomes a chip. `whenFrozen` needs a frozen count of 1 or more and holds in
// compact mode too; `fullOnly` drops the row in compact mode.
enum class Shown { always, whenFrozen, fullOnly };

// Catalogue rows are filled in by position, so a field added or moved here must be matched in each
// of them. The views point at string literals, which last as long as the program, so chips can
// keep them without a copy.
struct Row {
    // Stays fixed when other rows are hidden. With all three siblings available, a compact row on
    // another host with nothing frozen shows 1, 4, 5, 6 and 8.
    int number;
    App target;
    Kind kind;
    std::string_view titleEN;
    std::string_view titleTR;
    std::string_view symbol;
    Tint tint;
    Shown shown;
    std::string_view tooltipEN;
    std::string_view tooltipTR;
    // In this catalogue it is true just for the `fullOnly` rows 3, 7 and 9, so a compact row has
    // no chip that brings its target forward.
    bool bringToFront;
    std::string_view successEN;
    std::string_view successTR;
};

// Titles of rows 2 and 4 get " (n)" when counted.
constexpr std::array<Row, 9> catalogue {{
    {1, App::vornHeap, Kind::heapSmartOffload, "Smart RAM Offload", "Akıllı RAM Aç", "bolt.fill", Tint::accentViolet,
     Shown::always, "Trigger VornHeap smart memory offload in the background",
     "Arka planda VornHeap akıllı bellek rahatlatmayı çalıştır", false, "Sent Smart RAM Offload to VornHeap",
     "VornHeap Akıllı RAM Açma tetiklendi"},
    {2, App::vornHeap, Kind::heapThawAll, "Thaw Apps", "Donukları Uyandır", "sun.max.fill", Tint::warning,
     Shown::whenFrozen, "Resume all apps frozen by VornHeap", "VornHeap tarafından dondurulan tüm uygulamaları uyandır",
     false, "Sent Thaw All command to VornHeap", "VornHeap tüm donukları uyandırma komutu gönderildi"},
    {3, App::vornHeap, Kind::heapOpenDiskLab, "Virtual Disk Lab", "Sanal Disk Lab", "externaldrive.badge.timemachine",
     Tint::accentViolet, Shown::fullOnly, "Open VornHeap Virtual Disk & mmap Pool Lab",
     "VornHeap Sanal Disk ve Bellek Havuzu Laboratuvarını aç", true, "Opening VornHeap Virtual Disk Lab",
     "VornHeap Sanal Disk Laboratuvarı açılıyor"},
    {4, App::vornReap, Kind::reapAllFrozen, "Kill Frozen", "Donmuşları Öldür", "xmark.octagon.fill", Tint::danger,
     Shown::always, "Terminate unresponsive or frozen apps via VornReap",
     "Yanıt vermeyen/donmuş uygulamaları VornReap ile sonlandır", false, "Sent Kill All Frozen command to VornReap",
     "VornReap'e donmuş uygulamaları öldürme komutu gönderildi"},
    {5, App::vornReap, Kind::reapOpenCrosshair, "Target Window", "Pencere Hedefle", "scope", Tint::rose, Shown::always,
     "Activate VornReap crosshair to click-kill any frozen window",
     "Herhangi bir donmuş pencereyi tıklayıp öldürmek için VornReap nişangahını aç", false,
     "VornReap window targeter activated", "VornReap pencere hedefleme nişangahı açıldı"},
    {6, App::vornReap, Kind::reapToggleQuickHUD, "Quick Kill HUD", "Hızlı Öldür HUD", "bolt.circle.fill", Tint::rose,
     Shown::always, "Toggle VornReap floating Quick Kill HUD", "VornReap yüzen Hızlı Öldürme panelini aç/kapat", false,
     "Toggled VornReap Quick HUD", "VornReap Hızlı Öldür HUD açıldı/kapatıldı"},
    {7, App::vornReap, Kind::reapOpenAnalytics24h, "24h Usage", "24s Analiz", "chart.bar.xaxis", Tint::rose,
     Shown::fullOnly, "Open VornReap 24h CPU / RAM / Disk analytics", "VornReap 24 saatlik CPU / RAM / Disk analizini aç",
     true, "Opening VornReap 24h Analytics", "VornReap 24 Saatlik Analiz açılıyor"},
    {8, App::vornGauge, Kind::gaugeToggleHUD, "Gauge HUD", "Gauge HUD", "rectangle.inset.topright.filled",
     Tint::accentCyan, Shown::always, "Show or hide the VornGauge floating desktop telemetry HUD",
     "VornGauge masaüstü yüzen sensör HUD'unu aç/kapat", false, "Toggled VornGauge Floating HUD",
     "VornGauge Masaüstü HUD açıldı/kapatıldı"},
    {9, App::vornGauge, Kind::gaugeOpenThermalsPower, "Thermals & Fan", "Sıcaklık & Fan", "thermometer.medium",
     Tint::accentCyan, Shown::fullOnly, "Open VornGauge live thermal sensors, fan RPM & power view",
     "VornGauge canlı sıcaklık sensörleri, fan RPM ve güç ekranını aç", true, "Opening VornGauge Thermals & Power",
     "VornGauge Sıcaklık ve Fan ekranı açılıyor"},
}};

// For example, "Kill Frozen" with 4 gives "Kill Frozen (4)".
std::string counted(std::string_view title, std::int64_t n)
{
    return std::string(title) + " (" + std::to_string(n) + ")";
}

} // namespace

Availability availability(const VornSuiteAppRuntime& runtime, std::function<bool(VornSuiteApp)> cliAvailable)
{
    // The runtime is captured by reference and must outlive the returned function, while the tool
    // search is moved in and owned. That search must not be empty, since calling an empty
    // `std::function` throws.
    return [&runtime, cliAvailable = std::move(cliAvailable)](VornSuiteApp app) {
        return cliAvailable(app) || runtime.isInstalled(app);
    };
}

// The host is ruled out first, so `available` is not asked about it.
bool isGroupShown(VornSuiteApp sibling, VornSuiteApp currentApp, const Availability& available)
{
    return sibling != currentApp && available(sibling);
}

// Each sibling has at least one `always` row in the catalogue (1 for VornHeap, 4 for VornReap, 8
// for VornGauge), so a shown group is not empty, even in compact mode. Keep one such row per
// sibling, or this could answer true for a row without chips.
bool isAnyGroupShown(VornSuiteApp currentApp, const Availability& available)
{
    for (VornSuiteApp sibling : siblings) {
        if (isGroupShown(sibling, currentApp, available)) {
            return true;
        }
    }
    return false;
}

// Example: a compact row on VornKelo with all siblings available, 3 frozen and 2 problematic apps
// gives chips 1, 2 as "Thaw Apps (3)", 4 as "Kill Frozen (2)" with emphasis, 5, 6 and 8. On
// VornReap, chips 4, 5 and 6 fall away as well, because the host's own group is skipped.
std::vector<VornSuiteQuickAction> visibleActions(VornSuiteApp currentApp, std::optional<std::int64_t> frozenAppCount,
                                                 std::optional<std::int64_t> problematicCount, bool compact,
                                                 VornLanguage language, const Availability& available)
{
    std::vector<VornSuiteQuickAction> actions;
    for (VornSuiteApp sibling : siblings) {
        if (!isGroupShown(sibling, currentApp, available)) {
            continue;
        }
        for (const Row& row : catalogue) {
            // The outer loop sets the order of the groups and the catalogue the order within each,
            // so rows follow catalogue order as long as the two agree.
            if (row.target != sibling) {
                continue;
            }
            if (row.shown == Shown::fullOnly && compact) {
                continue;
            }
            // An absent count, 0 and negative numbers all hide the row.
            if (row.shown == Shown::whenFrozen && !(frozenAppCount && *frozenAppCount >= 1)) {
                continue;
            }
            VornSuiteQuickAction action;
            action.number = row.number;
            action.target = row.target;
            action.kind = row.kind;
            action.symbol = row.symbol;
            action.tint = row.tint;
            action.bringToFront = row.bringToFront;
            action.successEN = row.successEN;
            action.successTR = row.successTR;
            action.tooltip = vornText(row.tooltipEN, row.tooltipTR, language);
            // The filter above let this row through only with a count of 1 or more, so the count
            // can be read without another test.
            if (row.shown == Shown::whenFrozen) {
                action.title = vornText(counted(row.titleEN, *frozenAppCount), counted(row.titleTR, *frozenAppCount),
                                        language);
            } else if (row.kind == Kind::reapAllFrozen && problematicCount && *problematicCount >= 1) {
                // This count changes only the title and emphasis. Without one, or with 0, the chip
                // still appears under its plain title.
                action.title = vornText(counted(row.titleEN, *problematicCount),
                                        counted(row.titleTR, *problematicCount), language);
                action.emphasized = true;
            } else {
                action.title = vornText(row.titleEN, row.titleTR, language);
            }
            actions.push_back(std::move(action));
        }
    }
    return actions;
}

std::string notInstalledText(VornSuiteApp target, VornLanguage language)
{
    const std::string app(VornSuiteApps::rawValue(target));
    return vornText(app + " is not installed", app + " kurulu değil", language);
}

// The dispatcher falls back on this when a headless run fails without a summary of its own.
std::string toolMissingText(VornSuiteApp target, VornLanguage language)
{
    const std::string app(VornSuiteApps::rawValue(target));
    return vornText(app + " CLI is unavailable", app + " CLI bulunamadı", language);
}

// Stands for the case where the slot was written but the running sibling could not be signalled,
// so the text does not call the app missing.
std::string signalFailedText(VornSuiteApp target, VornLanguage language)
{
    const std::string app(VornSuiteApps::rawValue(target));
    return vornText("Failed to send command to " + app + ".", app + " uygulamasına komut gönderilemedi.", language);
}

} // namespace VornSuiteQuickActions
