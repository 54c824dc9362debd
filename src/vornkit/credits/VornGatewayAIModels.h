#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// A provider of AI models the gateway offers to the signed-in account; every key is required.
struct VornGatewayAIProvider {
    std::string id;
    std::string name;
    std::string description;
    std::string status;
    double priceMultiplier = 0;
    double holdUSD = 0;
    std::vector<std::string> models;

    bool operator==(const VornGatewayAIProvider&) const = default;
};

// The gateway's model listing; every key is required, and one bad provider fails the whole reply.
struct VornGatewayAIModelsResponse {
    std::int64_t creditUnitMicros = 0;
    std::vector<VornGatewayAIProvider> providers;
    std::vector<std::string> aliases;

    bool operator==(const VornGatewayAIModelsResponse&) const = default;
};

void to_json(nlohmann::json& json, const VornGatewayAIProvider& provider);
void from_json(const nlohmann::json& json, VornGatewayAIProvider& provider);
void to_json(nlohmann::json& json, const VornGatewayAIModelsResponse& response);
void from_json(const nlohmann::json& json, VornGatewayAIModelsResponse& response);
