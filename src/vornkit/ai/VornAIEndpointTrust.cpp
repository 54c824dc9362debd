/*
 * Joins a catalog entry's base URL and path, then decides whether that result or the user's
 * configured endpoint gets used.
 */
#include "vornkit/ai/VornAIEndpointTrust.h"

#include "vornkit/net/http/VornHttpPolicy.h"

namespace VornAIEndpointTrust {

std::string catalogChatEndpoint(const VornAIProviderSpec& provider)
{
    std::string base = provider.defaultBaseUrl;
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    std::string path = provider.chatPath;
    // Exactly one slash ends up at the joint: "host/v1//" with "chat" gives "host/v1/chat". An
    // empty path adds nothing.
    if (!path.empty() && path.front() != '/') {
        path.insert(path.begin(), '/');
    }
    return base + path;
}

std::string endpointForUserKey(std::string_view catalogEndpoint, std::string_view configuredEndpoint)
{
    if (VornHttpPolicy::sameOrigin(catalogEndpoint, configuredEndpoint)) {
        return std::string(catalogEndpoint);
    }
    return std::string(configuredEndpoint);
}

} // namespace VornAIEndpointTrust
