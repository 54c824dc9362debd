#include "vornkit/system/VornDisplaySession.h"

#include <cstdlib>

namespace VornDisplaySession {

VornDisplayServer detect()
{
    return detect([](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    });
}

VornDisplayServer detect(const EnvironmentLookup& environment)
{
    const auto nonEmpty = [&](std::string_view name) {
        const auto value = environment(name);
        return value && !value->empty();
    };
    // Under Wayland an X connection usually exists too (Xwayland), but it sees no other program's keys or pixels.
    if (environment("XDG_SESSION_TYPE") == std::optional<std::string>("wayland") || nonEmpty("WAYLAND_DISPLAY")) {
        return VornDisplayServer::wayland;
    }
    return nonEmpty("DISPLAY") ? VornDisplayServer::x11 : VornDisplayServer::none;
}

} // namespace VornDisplaySession
