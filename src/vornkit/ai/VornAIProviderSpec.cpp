/*
 * Converts provider entries of the catalog to and from JSON and tells whether an entry is deployed
 * locally. Both conversions use the same field table, so a new member needs one more line there to
 * be read and written.
 */
#include "vornkit/ai/VornAIProviderSpec.h"

#include "vornkit/ai/VornAIText.h"
#include "vornkit/json/VornJsonFields.h"

bool VornAIProviderSpec::isLocal() const
{
    return VornAIText::lowercased(deployment) == "local";
}

namespace {

const auto& aiProviderSpecFields()
{
    using VornJsonFields::field;
    using S = VornAIProviderSpec;
    // The static is initialised once, even when several threads make the first call together, and
    // the reference to it never dangles.
    static const auto table = VornJsonFields::table<S>(
        "provider", field("id", &S::id), field("name", &S::name), field("shortName", &S::shortName),
        field("deployment", &S::deployment), field("apiFormat", &S::apiFormat),
        field("defaultBaseUrl", &S::defaultBaseUrl), field("chatPath", &S::chatPath),
        field("modelsPath", &S::modelsPath), field("authType", &S::authType), field("authHeader", &S::authHeader),
        field("requiresApiKey", &S::requiresApiKey), field("apiKeyPrefix", &S::apiKeyPrefix),
        field("website", &S::website), field("apiKeyUrl", &S::apiKeyUrl), field("docsUrl", &S::docsUrl),
        field("status", &S::status), field("accentColor", &S::accentColor), field("sortOrder", &S::sortOrder),
        field("description", &S::description));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const VornAIProviderSpec& spec)
{
    json = VornJsonFields::write(spec, aiProviderSpecFields());
}

void from_json(const nlohmann::json& json, VornAIProviderSpec& spec)
{
    // Replaces the whole entry in one assignment after reading, so no members of the old value
    // remain mixed in.
    spec = VornJsonFields::read(json, aiProviderSpecFields());
}
