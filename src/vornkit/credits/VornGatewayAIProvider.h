#pragma once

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

void to_json(nlohmann::json& json, const VornGatewayAIProvider& provider);
void from_json(const nlohmann::json& json, VornGatewayAIProvider& provider);
