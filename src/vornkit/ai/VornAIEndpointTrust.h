#pragma once

#include <string>
#include <string_view>

#include "vornkit/ai/VornAIProviderSpec.h"

// Endpoints that come from the downloaded catalog are outside input: the user's own API key may go to one only
// when it is on the host (scheme, host and port) the user configured for that key.
namespace VornAIEndpointTrust {

// The catalog entry's chat endpoint: its base URL without trailing "/" joined to its chat path.
[[nodiscard]] std::string catalogChatEndpoint(const VornAIProviderSpec& provider);

// The endpoint to send a request carrying the user's key to: the catalog's endpoint when it has the same origin
// as `configuredEndpoint`, otherwise `configuredEndpoint` unchanged.
[[nodiscard]] std::string endpointForUserKey(std::string_view catalogEndpoint, std::string_view configuredEndpoint);

} // namespace VornAIEndpointTrust
