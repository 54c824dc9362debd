/*
 * Reads, writes and limits the settings record. Both JSON directions use the table from
 * settingsFields, so a key has the same name and type either way. Decoding and clamped share the
 * digit rule, while the limits on minutes and seconds apply in clamped alone.
 */
#include "kelo/core/models/KeloSettings.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "vornkit/json/VornJsonFields.h"

namespace {

// Falls back rather than picking the nearest value: 7, 0 and 12 all give 6.
[[nodiscard]] std::int64_t normalizedDigits(std::int64_t digits) noexcept
{
    return digits == KeloSettings::longTOTPDigitCount ? KeloSettings::longTOTPDigitCount
                                                      : KeloSettings::defaultTOTPDigitCount;
}

// Every key is optional: an absent or null one reads as the default record's value. Made on each use, as the
// default language is the interface language of that moment; the language's own reading never fails on a value.
auto settingsFields()
{
    using VornJsonFields::field;
    using S = KeloSettings;
    // Fallbacks come from a fresh record, so the header's initialisers remain the one place to
    // change a default.
    const KeloSettings defaults;
    return VornJsonFields::table<S>(
        "settings", field("autoLockMinutes", &S::autoLockMinutes, defaults.autoLockMinutes),
        field("lockOnSleep", &S::lockOnSleep, defaults.lockOnSleep),
        field("clipboardClearSeconds", &S::clipboardClearSeconds, defaults.clipboardClearSeconds),
        field("enableTouchID", &S::enableTouchID, defaults.enableTouchID),
        field("defaultTOTPDigits", &S::defaultTOTPDigits, defaults.defaultTOTPDigits),
        field("hideDockIcon", &S::hideDockIcon, defaults.hideDockIcon),
        field("startInMenuBarOnly", &S::startInMenuBarOnly, defaults.startInMenuBarOnly),
        field("showDemoTip", &S::showDemoTip, defaults.showDemoTip), field("language", &S::language, defaults.language),
        field("activeVaultPath", &S::activeVaultPath),
        field("recentVaultPaths", &S::recentVaultPaths, defaults.recentVaultPaths));
}

} // namespace

KeloSettings KeloSettings::clamped(KeloSettings settings)
{
    // Zero must stay within the range because it means never; 500 becomes 120, and -3 becomes 0,
    // thus never.
    settings.autoLockMinutes = std::clamp<std::int64_t>(settings.autoLockMinutes, 0, maximumAutoLockMinutes);
    // Zero has no special meaning here: it is raised to 5, and 1000 drops to 300.
    settings.clipboardClearSeconds = std::clamp<std::int64_t>(settings.clipboardClearSeconds,
                                                              minimumClipboardClearSeconds, maximumClipboardClearSeconds);
    settings.defaultTOTPDigits = normalizedDigits(settings.defaultTOTPDigits);
    return settings;
}

void to_json(nlohmann::json& json, const KeloSettings& settings)
{
    json = VornJsonFields::write(settings, settingsFields());
}

void from_json(const nlohmann::json& json, KeloSettings& settings)
{
    // Decoding into a local keeps the caller's settings as they were when the read throws.
    KeloSettings decoded = VornJsonFields::read(json, settingsFields());
    decoded.defaultTOTPDigits = normalizedDigits(decoded.defaultTOTPDigits);
    settings = std::move(decoded);
}
