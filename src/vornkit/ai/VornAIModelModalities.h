#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// What a catalog model takes and gives ("text", "image", ...).
struct VornAIModelModalities {
    std::vector<std::string> input;
    std::vector<std::string> output;
    bool operator==(const VornAIModelModalities&) const = default;
};

void to_json(nlohmann::json& json, const VornAIModelModalities& value);
void from_json(const nlohmann::json& json, VornAIModelModalities& value);
