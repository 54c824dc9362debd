#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vornkit/credits/VornGatewayAIProvider.h"

// The gateway's model listing; every key is required, and one bad provider fails the whole reply.
struct VornGatewayAIModelsResponse {
    std::int64_t creditUnitMicros = 0;
    std::vector<VornGatewayAIProvider> providers;
    std::vector<std::string> aliases;

    bool operator==(const VornGatewayAIModelsResponse&) const = default;
};

void to_json(nlohmann::json& json, const VornGatewayAIModelsResponse& response);
void from_json(const nlohmann::json& json, VornGatewayAIModelsResponse& response);
