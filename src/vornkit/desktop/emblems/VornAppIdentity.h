#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// The closed catalogue of the suite's applications, in a fixed order: the emblem artwork groups are chosen by a
// case's position (0-26 productivity, 27-42 media, 43-75 system and network), so cases are never reordered.
// Raw values are lower-case letters and digits, unique, and are what gets stored and cached under.
enum class VornAppIdentity : std::uint8_t {
    // Productivity
    vornNote, vornSheet, vornSlide, vornMail, vornDay, vornTask, vornDocs, vornClip, vornFocus,
    vornMind, vornBoard, vornForm, vornScan, vornSign, vornWrite, vornRead, vornBook, vornChart,
    ledgerly, vornTime, vornContact, vornTranslate, vornCalc, vornType, vornInvoice, vornDict, vornPlan,
    // Media
    vornSnap, vornTune, vornCast, vornPlay, vornPhoto, vornCrop, vornScript, vornRecord,
    vornMic, vornColor, vornPixel, radiola, vornMovie, vornGif, vornFont, vornLens,
    // System and network
    vornMonitor, vornClean, vornDisk, vornBattery, vornNet, vornPing, vornVpn, vornFire, vornGuard,
    vornBackup, vornSync, vornCloud, vornPort, vornDns, vornLog, thermic, vornMemory, vornLaunch,
    vornShell, vornQuery, vornApi, vornKelo, vornAuth, vornCert, vornPrivacy, vornSsh, vornGit,
    vornSpeed, switchyard, vornWindow, vornUpdate, lighthouse, vornArchive,
};

// What the running process is known by, in the order `current` tries them.
struct VornAppIdentitySources {
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> displayName;
    std::optional<std::string> bundleName;
    std::string processName;
};

namespace VornAppIdentities {

inline constexpr std::size_t count = 76;

// A second name for the terminal sibling; it is that case, not a case of its own.
inline constexpr VornAppIdentity vornTerminal = VornAppIdentity::vornShell;

[[nodiscard]] const std::array<VornAppIdentity, count>& allCases() noexcept;
[[nodiscard]] std::size_t caseIndex(VornAppIdentity identity) noexcept;
[[nodiscard]] std::string_view rawValue(VornAppIdentity identity) noexcept;
// Exact, case-sensitive match against the raw values.
[[nodiscard]] std::optional<VornAppIdentity> fromRaw(std::string_view text) noexcept;
// Tolerant lookup of a bundle identifier, display name, bundle name or process name: only the last
// dot-separated piece counts, lower-cased, with everything but letters, marks and digits dropped; a few
// alternative names are accepted for some apps.
[[nodiscard]] std::optional<VornAppIdentity> resolve(std::string_view name);
// The first source that resolves, in the order of the struct's fields.
[[nodiscard]] std::optional<VornAppIdentity> resolveFirst(const VornAppIdentitySources& sources);
// The running application's identity, read afresh each time: the desktop file name (the reverse-domain
// application id), the display name, the application name, then the kernel's name for the process.
[[nodiscard]] std::optional<VornAppIdentity> current();
[[nodiscard]] VornAppIdentitySources currentSources();

} // namespace VornAppIdentities

void to_json(nlohmann::json& json, VornAppIdentity identity);
// Fails with the JSON reader's error when the value is not one of the raw value strings.
void from_json(const nlohmann::json& json, VornAppIdentity& identity);
