/*
 * Carries a model's local hardware and download details as optional values, so a figure the
 * catalog leaves out stays distinct from a real zero or false.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// What running a model locally takes. Every key is optional.
struct VornAILocalModelSpecs {
    std::optional<double> parameterSizeB;
    std::optional<double> activeParametersB;
    std::optional<std::string> architecture;
    std::optional<std::string> quantizationDefault;
    std::optional<std::vector<std::string>> quantizations;
    std::optional<double> minRamGb;
    std::optional<double> recommendedRamGb;
    std::optional<double> diskSizeGb;
    std::optional<std::int64_t> kvCacheMbPer4k;
    // Has three states: testing the optional itself asks whether the flag is present, not whether
    // it is true.
    std::optional<bool> appleSiliconOptimized;
    std::optional<std::string> ollamaTag;
    std::optional<std::string> lmStudioId;
    std::optional<std::string> mlxRepo;
    std::optional<std::string> huggingFaceRepo;
    // An absent value differs from a present one, so an unset figure is not equal to 0.
    bool operator==(const VornAILocalModelSpecs&) const = default;
};

void to_json(nlohmann::json& json, const VornAILocalModelSpecs& value);
void from_json(const nlohmann::json& json, VornAILocalModelSpecs& value);
