/*
 * Maps the local-run figures of a model to and from JSON through one table that both directions
 * share. A member added to the struct must be entered in that table too, or it does not travel
 * through JSON.
 */
#include "vornkit/ai/VornAILocalModelSpecs.h"

#include "vornkit/json/VornJsonFields.h"

namespace {

const auto& aiLocalModelSpecsFields()
{
    using VornJsonFields::field;
    using S = VornAILocalModelSpecs;
    // Built on the first call and reused afterwards; the language makes this initialisation safe
    // across threads.
    static const auto table = VornJsonFields::table<S>(
        "localSpecs", field("parameterSizeB", &S::parameterSizeB),
        field("activeParametersB", &S::activeParametersB), field("architecture", &S::architecture),
        field("quantizationDefault", &S::quantizationDefault), field("quantizations", &S::quantizations),
        field("minRamGb", &S::minRamGb), field("recommendedRamGb", &S::recommendedRamGb),
        field("diskSizeGb", &S::diskSizeGb), field("kvCacheMbPer4k", &S::kvCacheMbPer4k),
        field("appleSiliconOptimized", &S::appleSiliconOptimized), field("ollamaTag", &S::ollamaTag),
        field("lmStudioId", &S::lmStudioId), field("mlxRepo", &S::mlxRepo),
        field("huggingFaceRepo", &S::huggingFaceRepo));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const VornAILocalModelSpecs& value)
{
    json = VornJsonFields::write(value, aiLocalModelSpecsFields());
}

void from_json(const nlohmann::json& json, VornAILocalModelSpecs& value)
{
    // The assignment happens only after the read has succeeded, so a throwing read leaves the
    // target as it was.
    value = VornJsonFields::read(json, aiLocalModelSpecsFields());
}
