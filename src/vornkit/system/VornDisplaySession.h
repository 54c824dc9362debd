#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Which display server the session runs on, from the session's environment.
enum class VornDisplayServer { none, x11, wayland };

namespace VornDisplaySession {

using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// Wayland when XDG_SESSION_TYPE is "wayland" or WAYLAND_DISPLAY is set, else X11 when DISPLAY is set, else none.
[[nodiscard]] VornDisplayServer detect();
[[nodiscard]] VornDisplayServer detect(const EnvironmentLookup& environment);

} // namespace VornDisplaySession
