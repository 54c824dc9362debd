#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vornkit/version/VornSemVer.h"

// The running program's marketing version and build number, as the build system stamped them.
struct VornAppVersion {
    std::string shortVersion;
    std::string buildNumber;

    // "v1.2.0"
    [[nodiscard]] std::string tag() const;
    // "v1.2.0 (120)"
    [[nodiscard]] std::string detailedDisplay() const;
    // The version as a semantic version, nothing when it does not parse.
    [[nodiscard]] std::optional<VornSemVer> semVer() const;

    // The build's own version and build (VornBuildInfo), each trimmed, falling back to the given texts
    // when empty. Read anew on every call.
    [[nodiscard]] static VornAppVersion current(std::string_view fallbackVersion = "1.0.0",
                                                std::string_view fallbackBuild = "100");
    // The same rule for values read from elsewhere: an absent value, or one that is empty once white space and
    // line breaks are trimmed from both ends, gives the fallback as given.
    [[nodiscard]] static VornAppVersion resolve(std::optional<std::string_view> versionValue,
                                                std::optional<std::string_view> buildValue,
                                                std::string_view fallbackVersion, std::string_view fallbackBuild);

    bool operator==(const VornAppVersion&) const = default;
};
