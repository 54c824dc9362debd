#pragma once

#include <string_view>

// Version and build of this source tree, fixed by the build system.
namespace VornBuildInfo {
inline constexpr std::string_view version = VORNKELO_VERSION;
inline constexpr std::string_view build = VORNKELO_BUILD;
} // namespace VornBuildInfo
