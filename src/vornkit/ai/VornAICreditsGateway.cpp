/*
 * Works out which gateway address to contact and how the app names itself there. Address
 * candidates are tried in order of precedence, and a blank one counts as absent, so it never hides
 * a later source. Nothing is cached, so a changed environment or user default is seen on the next
 * call.
 */
#include "vornkit/ai/VornAICreditsGateway.h"

#include <cstdlib>

#include "vornkit/ai/VornAIText.h"
#include "vornkit/core/VornApplicationIdentity.h"
#include "vornkit/defaults/VornUserDefaults.h"
#include "vornkit/version/VornAppVersion.h"
#include "vornkit/utilities/VornPlainText.h"

namespace VornAICreditsGateway {

namespace {

std::string withoutSlashes(std::string_view text)
{
    return std::string(VornPlainText::trimByte(text, '/'));
}

// Folds "absent" and "only white space" into one case: "  " yields nothing, while " host " yields
// "host".
std::optional<std::string> nonBlank(std::optional<std::string> text)
{
    if (!text) {
        return std::nullopt;
    }
    std::string value = VornAIText::trimmed(*text);
    if (value.empty()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::string resolvedGatewayURL(std::optional<std::string_view> override)
{
    std::optional<std::string> chosen = nonBlank(override ? std::optional<std::string>(std::string(*override)) : std::nullopt);
    if (!chosen) {
        // The name is copied into a string because getenv needs a terminated C string, which a
        // string_view does not promise.
        const char* environment = std::getenv(std::string(gatewayURLEnvironmentVariable).c_str());
        chosen = nonBlank(environment != nullptr ? std::optional<std::string>(environment) : std::nullopt);
    }
    if (!chosen) {
        try {
            chosen = nonBlank(VornUserDefaults::standard().string(gatewayURLDefaultsKey));
        } catch (const std::exception&) {
            chosen = std::nullopt; // unreadable defaults count as unset
        }
    }
    if (!chosen) {
        return std::string(builtInGatewayURL);
    }
    // Slashes inside the address stay: "host/api/" becomes "host/api".
    return withoutSlashes(*chosen);
}

std::string currentAppHeader() { return currentAppHeader(VornApplicationIdentity::current().name); }

std::string currentAppHeader(std::string_view appName)
{
    const std::string name = appName.empty() ? "ZarquelOn" : std::string(appName);
    return name + "/" + VornAppVersion::current().shortVersion + " Linux";
}

} // namespace VornAICreditsGateway
