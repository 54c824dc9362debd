#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "vornkit/language/VornLanguage.h"

// The application's persisted preferences ("settings.json"). A default-constructed record is the default
// record, with the interface language current at that moment. `clamped` makes one from named fields
// (`KeloSettings::clamped({.autoLockMinutes = 15, .lockOnSleep = false})`) and clamps three values; a decoded file
// and field-by-field edits are taken as they are.
struct KeloSettings {
    static constexpr std::int64_t defaultAutoLockMinutes = 5;
    static constexpr std::int64_t maximumAutoLockMinutes = 120;
    static constexpr std::int64_t defaultClipboardClearSeconds = 30;
    static constexpr std::int64_t minimumClipboardClearSeconds = 5;
    static constexpr std::int64_t maximumClipboardClearSeconds = 300;
    static constexpr std::int64_t defaultTOTPDigitCount = 6;
    static constexpr std::int64_t longTOTPDigitCount = 8;

    std::int64_t autoLockMinutes = defaultAutoLockMinutes; // 0 means never
    bool lockOnSleep = true;
    std::int64_t clipboardClearSeconds = defaultClipboardClearSeconds;
    bool enableTouchID = false;
    std::int64_t defaultTOTPDigits = defaultTOTPDigitCount; // 6 or 8
    bool hideDockIcon = false;
    bool startInMenuBarOnly = false;
    bool showDemoTip = true;
    VornLanguage language = VornLanguages::current();
    // Every field has an initialiser, so a designated initialiser may leave any out without a warning.
    std::optional<std::string> activeVaultPath{};
    std::vector<std::string> recentVaultPaths{};

    // These settings with auto-lock clamped to 0...120 minutes and the clipboard to 5...300 seconds; digits other
    // than 8 become 6.
    [[nodiscard]] static KeloSettings clamped(KeloSettings settings);

    bool operator==(const KeloSettings&) const = default;
};

// Writes all eleven keys; `activeVaultPath` only when present. Normalises nothing.
void to_json(nlohmann::json& json, const KeloSettings& settings);
// Lenient: a missing or null key takes its default. A present key of the wrong JSON type, or a value that is not
// an object, throws VornJson::Error. Stored integers are not clamped; digits other than 8 read as 6.
void from_json(const nlohmann::json& json, KeloSettings& settings);
