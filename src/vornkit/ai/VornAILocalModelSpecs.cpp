#include "vornkit/ai/VornAILocalModelSpecs.h"

#include "vornkit/json/VornJson.h"

using VornJson::putOptional;

void to_json(nlohmann::json& json, const VornAILocalModelSpecs& v)
{
    json = nlohmann::json::object();
    putOptional(json, "parameterSizeB", v.parameterSizeB);
    putOptional(json, "activeParametersB", v.activeParametersB);
    putOptional(json, "architecture", v.architecture);
    putOptional(json, "quantizationDefault", v.quantizationDefault);
    putOptional(json, "quantizations", v.quantizations);
    putOptional(json, "minRamGb", v.minRamGb);
    putOptional(json, "recommendedRamGb", v.recommendedRamGb);
    putOptional(json, "diskSizeGb", v.diskSizeGb);
    putOptional(json, "kvCacheMbPer4k", v.kvCacheMbPer4k);
    putOptional(json, "appleSiliconOptimized", v.appleSiliconOptimized);
    putOptional(json, "ollamaTag", v.ollamaTag);
    putOptional(json, "lmStudioId", v.lmStudioId);
    putOptional(json, "mlxRepo", v.mlxRepo);
    putOptional(json, "huggingFaceRepo", v.huggingFaceRepo);
}

void from_json(const nlohmann::json& json, VornAILocalModelSpecs& value)
{
    using namespace VornJson;
    const auto& o = requireObject(json, "localSpecs");
    VornAILocalModelSpecs v;
    v.parameterSizeB = optionalDouble(o, "parameterSizeB");
    v.activeParametersB = optionalDouble(o, "activeParametersB");
    v.architecture = optionalString(o, "architecture");
    v.quantizationDefault = optionalString(o, "quantizationDefault");
    v.quantizations = optionalStringArray(o, "quantizations");
    v.minRamGb = optionalDouble(o, "minRamGb");
    v.recommendedRamGb = optionalDouble(o, "recommendedRamGb");
    v.diskSizeGb = optionalDouble(o, "diskSizeGb");
    v.kvCacheMbPer4k = optionalInt64(o, "kvCacheMbPer4k");
    v.appleSiliconOptimized = optionalBool(o, "appleSiliconOptimized");
    v.ollamaTag = optionalString(o, "ollamaTag");
    v.lmStudioId = optionalString(o, "lmStudioId");
    v.mlxRepo = optionalString(o, "mlxRepo");
    v.huggingFaceRepo = optionalString(o, "huggingFaceRepo");
    value = std::move(v);
}
