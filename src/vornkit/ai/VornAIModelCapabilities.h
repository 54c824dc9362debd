/*
 * Holds independent yes/no flags that start false, so a default-built value claims no ability.
 */
#pragma once

#include <nlohmann/json.hpp>

// What a catalog model can do; every flag is required when decoded.
struct VornAIModelCapabilities {
    bool toolCalling = false;
    // Not tied to toolCalling by this type; code that needs both must test both.
    bool parallelToolCalling = false;
    bool vision = false;
    bool reasoning = false;
    bool structuredOutputs = false;
    bool jsonMode = false;
    bool streaming = false;
    bool systemPrompt = false;
    bool promptCaching = false;
    bool webSearch = false;
    bool computerUse = false;
    bool codeExecution = false;
    bool pdfInput = false;
    bool audioInput = false;
    bool audioOutput = false;
    bool operator==(const VornAIModelCapabilities&) const = default;
};

// These stay in the struct's own namespace because the JSON library finds them by
// argument-dependent lookup.
void to_json(nlohmann::json& json, const VornAIModelCapabilities& value);
void from_json(const nlohmann::json& json, VornAIModelCapabilities& value);
