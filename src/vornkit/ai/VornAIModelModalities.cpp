#include "vornkit/ai/VornAIModelModalities.h"

#include "vornkit/json/VornJson.h"

void to_json(nlohmann::json& json, const VornAIModelModalities& value)
{
    json = {{"input", value.input}, {"output", value.output}};
}

void from_json(const nlohmann::json& json, VornAIModelModalities& value)
{
    const auto& o = VornJson::requireObject(json, "modalities");
    value = VornAIModelModalities{VornJson::requireStringArray(o, "input"),
                                  VornJson::requireStringArray(o, "output")};
}
