/*
 * Holds a version text and a build text and formats them for display. The build's own values take
 * the same path as values read from elsewhere: each is trimmed and replaced by its fallback when
 * nothing remains. No check of the version's form happens on the way in; it is parsed only when
 * the semantic version is asked for.
 */
#include "vornkit/version/VornAppVersion.h"

#include "vornkit/core/VornBuildInfo.h"
#include "vornkit/utilities/VornPlainText.h"

namespace {

// " 1.2.0\n" gives "1.2.0", while "  " gives the fallback, which is not trimmed itself.
std::string valueOr(std::optional<std::string_view> value, std::string_view fallback)
{
    if (value.has_value()) {
        const std::string_view text = VornPlainText::trimASCIIWhitespace(*value);
        if (!text.empty()) {
            return std::string(text);
        }
    }
    return std::string(fallback);
}

} // namespace

std::string VornAppVersion::tag() const
{
    return "v" + shortVersion;
}

std::string VornAppVersion::detailedDisplay() const
{
    return "v" + shortVersion + " (" + buildNumber + ")";
}

std::optional<VornSemVer> VornAppVersion::semVer() const
{
    return VornSemVer::fromText(shortVersion);
}

VornAppVersion VornAppVersion::current(std::string_view fallbackVersion, std::string_view fallbackBuild)
{
    return resolve(VornBuildInfo::version, VornBuildInfo::build, fallbackVersion, fallbackBuild);
}

VornAppVersion VornAppVersion::resolve(std::optional<std::string_view> versionValue,
                                       std::optional<std::string_view> buildValue, std::string_view fallbackVersion,
                                       std::string_view fallbackBuild)
{
    return VornAppVersion {valueOr(versionValue, fallbackVersion), valueOr(buildValue, fallbackBuild)};
}
