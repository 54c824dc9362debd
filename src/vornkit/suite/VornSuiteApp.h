#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Every app of the suite that the buses can address. The declaration order is fixed: it is `allSuiteApps`.
enum class VornSuiteApp {
    vornReap, vornHeap, vornGauge, vornLens, vornClip, vornShot, vornCalm, vornAgenda, vornNote, vornDock,
    vornPort, vornDrive, vornSweep, vornGlyph, vornPixel, vornBolt, vornWatt, vornFetch, vornSync, vornShell,
    vornCode, vornPatch, vornRiver, vornMail, vornChat, vornFeed, vornFrame, vornCast, vornTune, vornVoice,
    vornFader, vornSage, vornScribe, vornQuery, vornVault, vornKelo, vornGuard, vornProxy, vornCloud, vornPack,
    vornHue, vornSpace, vornWindow, vornKeys, vornSnap, vornBeam, vornPulse, vornAtlas, vornOrbit,
};

namespace VornSuiteApps {

inline constexpr std::size_t count = 49;

// All apps in declaration order.
[[nodiscard]] const std::array<VornSuiteApp, count>& all();

// The case name with an upper-case first letter ("VornKelo"); also the display name.
[[nodiscard]] std::string_view rawValue(VornSuiteApp app);
// Exact, case-sensitive match against the raw values.
[[nodiscard]] std::optional<VornSuiteApp> fromRaw(std::string_view raw);
// The raw value in lower case ("vornkelo"), which names the app's files and notifications.
[[nodiscard]] std::string lowercaseName(VornSuiteApp app);
// "com.zarquelon." + the raw value lower-cased.
[[nodiscard]] std::string bundleIdentifier(VornSuiteApp app);
// The name the running app owns on the session bus: "com.zarquelon." + the raw value.
[[nodiscard]] std::string busName(VornSuiteApp app);
// The app's desktop entry file name: its bundle identifier + ".desktop".
[[nodiscard]] std::string desktopEntryName(VornSuiteApp app);
// The icon name that stands for the app; no two apps share one.
[[nodiscard]] std::string_view symbolName(VornSuiteApp app);
// The app's command-line tool names, most specific first ("vornkelo-cli", "vornkelo").
[[nodiscard]] std::vector<std::string> cliBinaryNames(VornSuiteApp app);

} // namespace VornSuiteApps
