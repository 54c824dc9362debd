#include "kelo/core/models/KeloSettings.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "vornkit/json/VornJson.h"

namespace {

[[nodiscard]] std::int64_t normalizedDigits(std::int64_t digits) noexcept
{
    return digits == KeloSettings::longTOTPDigitCount ? KeloSettings::longTOTPDigitCount
                                                      : KeloSettings::defaultTOTPDigitCount;
}

} // namespace

KeloSettings::KeloSettings(std::int64_t autoLockMinutes, bool lockOnSleep, std::int64_t clipboardClearSeconds,
                           bool enableTouchID, std::int64_t defaultTOTPDigits, bool hideDockIcon,
                           bool startInMenuBarOnly, bool showDemoTip, VornLanguage language,
                           std::optional<std::string> activeVaultPath, std::vector<std::string> recentVaultPaths)
    : autoLockMinutes(std::clamp<std::int64_t>(autoLockMinutes, 0, maximumAutoLockMinutes)),
      lockOnSleep(lockOnSleep),
      clipboardClearSeconds(
          std::clamp<std::int64_t>(clipboardClearSeconds, minimumClipboardClearSeconds, maximumClipboardClearSeconds)),
      enableTouchID(enableTouchID),
      defaultTOTPDigits(normalizedDigits(defaultTOTPDigits)),
      hideDockIcon(hideDockIcon),
      startInMenuBarOnly(startInMenuBarOnly),
      showDemoTip(showDemoTip),
      language(language),
      activeVaultPath(std::move(activeVaultPath)),
      recentVaultPaths(std::move(recentVaultPaths))
{
}

void to_json(nlohmann::json& json, const KeloSettings& settings)
{
    json = nlohmann::json::object();
    json["autoLockMinutes"] = settings.autoLockMinutes;
    json["lockOnSleep"] = settings.lockOnSleep;
    json["clipboardClearSeconds"] = settings.clipboardClearSeconds;
    json["enableTouchID"] = settings.enableTouchID;
    json["defaultTOTPDigits"] = settings.defaultTOTPDigits;
    json["hideDockIcon"] = settings.hideDockIcon;
    json["startInMenuBarOnly"] = settings.startInMenuBarOnly;
    json["showDemoTip"] = settings.showDemoTip;
    json["language"] = std::string(rawValue(settings.language));
    if (settings.activeVaultPath.has_value()) {
        json["activeVaultPath"] = *settings.activeVaultPath;
    }
    json["recentVaultPaths"] = settings.recentVaultPaths;
}

void from_json(const nlohmann::json& json, KeloSettings& settings)
{
    static_cast<void>(VornJson::requireObject(json, "settings"));
    // Start from the default record: every key is optional.
    KeloSettings decoded;
    decoded.autoLockMinutes = VornJson::optionalInt64(json, "autoLockMinutes").value_or(decoded.autoLockMinutes);
    decoded.lockOnSleep = VornJson::optionalBool(json, "lockOnSleep").value_or(decoded.lockOnSleep);
    decoded.clipboardClearSeconds =
        VornJson::optionalInt64(json, "clipboardClearSeconds").value_or(decoded.clipboardClearSeconds);
    decoded.enableTouchID = VornJson::optionalBool(json, "enableTouchID").value_or(decoded.enableTouchID);
    if (const auto digits = VornJson::optionalInt64(json, "defaultTOTPDigits")) {
        decoded.defaultTOTPDigits = normalizedDigits(*digits);
    }
    decoded.hideDockIcon = VornJson::optionalBool(json, "hideDockIcon").value_or(decoded.hideDockIcon);
    decoded.startInMenuBarOnly = VornJson::optionalBool(json, "startInMenuBarOnly").value_or(decoded.startInMenuBarOnly);
    decoded.showDemoTip = VornJson::optionalBool(json, "showDemoTip").value_or(decoded.showDemoTip);
    if (VornJson::has(json, "language")) {
        // The language's own lenient reading: never fails on the value.
        from_json(json.at("language"), decoded.language);
    }
    decoded.activeVaultPath = VornJson::optionalString(json, "activeVaultPath");
    if (VornJson::has(json, "recentVaultPaths")) {
        decoded.recentVaultPaths = VornJson::asStringArray(json.at("recentVaultPaths"), "recentVaultPaths");
    }
    settings = std::move(decoded);
}
