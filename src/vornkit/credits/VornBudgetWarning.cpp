#include "vornkit/credits/VornBudgetWarning.h"

#include "vornkit/ai/VornAIText.h"
#include "vornkit/json/VornJson.h"

using VornJson::putOptional;

std::string VornBudgetWarning::id() const { return kind + "|" + severity + "|" + app.value_or("") + "|" + message; }

bool VornBudgetWarning::isCritical() const { return VornAIText::lowercased(severity) == "critical"; }

void to_json(nlohmann::json& json, const VornBudgetWarning& warning)
{
    json = {{"kind", warning.kind}, {"severity", warning.severity}, {"message", warning.message}};
    putOptional(json, "app", warning.app);
}

void from_json(const nlohmann::json& json, VornBudgetWarning& warning)
{
    using namespace VornJson;
    const auto& o = requireObject(json, "budget warning");
    VornBudgetWarning w;
    w.kind = requireString(o, "kind");
    w.severity = requireString(o, "severity");
    w.app = optionalString(o, "app");
    w.message = requireString(o, "message");
    warning = std::move(w);
}
