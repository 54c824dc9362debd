#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The program's login item: an XDG autostart entry in <config home>/autostart that the session starts at login.
namespace VornLaunchAtLogin {

// "<defaults domain>.desktop" of the installed VornApplicationIdentity.
[[nodiscard]] std::string desktopFileName();

// <config home>/autostart/<desktopFileName()>
[[nodiscard]] std::filesystem::path autostartFile();

// True only when the entry exists and the session would start it (not Hidden, not disabled, has an Exec line).
[[nodiscard]] bool isEnabled();
[[nodiscard]] bool isEnabled(const std::filesystem::path& entryFile);

// Writes the entry starting the running program (true) or removes it (false); false when that failed.
[[nodiscard]] bool setEnabled(bool enabled);
[[nodiscard]] bool setEnabled(bool enabled, const std::filesystem::path& entryFile,
                              const std::filesystem::path& program);

// The entry's text for `program`, or nothing when the path cannot be written into an entry (not UTF-8, or
// holding a control character).
[[nodiscard]] std::optional<std::string> desktopEntry(const std::filesystem::path& program);
// One Exec argument: quoted, with % doubled, and escaped again as a desktop-entry string value.
[[nodiscard]] std::string execArgument(std::string_view argument);

} // namespace VornLaunchAtLogin
