/*
 * Derives an identity and a critical flag from a warning's text fields, and converts warnings to
 * and from JSON through one shared field table.
 */
#include "vornkit/credits/VornBudgetWarning.h"

#include "vornkit/ai/VornAIText.h"
#include "vornkit/json/VornJsonFields.h"

// Equal fields give equal ids, and an absent app gives the same id as an empty one:
// "daily|critical||Over".
std::string VornBudgetWarning::id() const { return kind + "|" + severity + "|" + app.value_or("") + "|" + message; }

bool VornBudgetWarning::isCritical() const { return VornAIText::lowercased(severity) == "critical"; }

namespace {

const auto& budgetWarningFields()
{
    using VornJsonFields::field;
    using S = VornBudgetWarning;
    static const auto table = VornJsonFields::table<S>(
        "budget warning", field("kind", &S::kind), field("severity", &S::severity), field("app", &S::app),
        field("message", &S::message));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const VornBudgetWarning& warning)
{
    json = VornJsonFields::write(warning, budgetWarningFields());
}

void from_json(const nlohmann::json& json, VornBudgetWarning& warning)
{
    warning = VornJsonFields::read(json, budgetWarningFields());
}
