#include "vornkit/version/VornAppVersion.h"

#include "vornkit/core/VornBuildInfo.h"

namespace {

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string valueOr(std::optional<std::string_view> value, std::string_view fallback)
{
    if (value.has_value()) {
        const std::string_view text = trimmed(*value);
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
