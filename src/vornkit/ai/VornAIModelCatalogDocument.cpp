/*
 * Decodes the model catalog and answers lookups on it by scanning its vectors. Lookups by name
 * stop at the first hit, while the filter query walks all models and keeps those that pass.
 * Results are copies, so they remain valid after the document is replaced.
 */
#include "vornkit/ai/VornAIModelCatalogDocument.h"

#include <algorithm>

#include "vornkit/ai/VornAIText.h"
#include "vornkit/json/VornJsonFields.h"

VornAIModelCatalogDocument VornAIModelCatalogDocument::decode(std::string_view bytes)
{
    // get() reaches the from_json at the end of this file, which is where the field table is
    // applied.
    return VornJson::parse(bytes).get<VornAIModelCatalogDocument>();
}

std::optional<VornAIProviderSpec> VornAIModelCatalogDocument::provider(std::string_view id) const
{
    for (const auto& entry : providers) {
        if (VornAIText::equalsIgnoringCase(entry.id, id)) {
            return entry;
        }
    }
    return std::nullopt;
}

std::optional<VornAIModelSpec> VornAIModelCatalogDocument::model(std::string_view idOrAlias) const
{
    const std::string key = VornAIText::lowercased(VornAIText::trimmed(idOrAlias));
    // Without this check a blank request would match an entry whose API model id or alias is
    // empty.
    if (key.empty()) {
        return std::nullopt;
    }
    for (const auto& entry : models) {
        // All three names of one entry are tried before the next entry, so an alias in an earlier
        // model wins over an id in a later one. If model 1 has alias "fast" and model 2 has id
        // "fast", the answer is model 1.
        if (VornAIText::lowercased(entry.id) == key || VornAIText::lowercased(entry.apiModelId) == key ||
            std::any_of(entry.aliases.begin(), entry.aliases.end(),
                        [&](const std::string& alias) { return VornAIText::lowercased(alias) == key; })) {
            return entry;
        }
    }
    return std::nullopt;
}

std::vector<VornAIModelSpec> VornAIModelCatalogDocument::filteredModels(std::optional<std::string_view> providerId,
                                                                std::optional<std::string_view> deployment,
                                                                std::optional<std::string_view> recommendedFor,
                                                                bool requiringToolCalling, bool requiringVision) const
{
    // An empty filter text counts as not given, so "" and nullopt both let every entry through.
    const auto given = [](const std::optional<std::string_view>& text) { return text && !text->empty(); };
    std::vector<VornAIModelSpec> kept;
    for (const auto& entry : models) {
        if (given(providerId) && !VornAIText::equalsIgnoringCase(entry.providerId, *providerId)) {
            continue;
        }
        if (given(deployment) && !VornAIText::equalsIgnoringCase(entry.deployment, *deployment)) {
            continue;
        }
        // This comparison is exact, unlike the two above: "Coding" does not find "coding".
        if (given(recommendedFor) &&
            std::find(entry.recommendedFor.begin(), entry.recommendedFor.end(), *recommendedFor) == entry.recommendedFor.end()) {
            continue;
        }
        // The flags only demand an ability; false does not exclude models that have it.
        if ((requiringToolCalling && !entry.capabilities.toolCalling) || (requiringVision && !entry.capabilities.vision)) {
            continue;
        }
        kept.push_back(entry);
    }
    return kept;
}

namespace {

const auto& aiModelCatalogDocumentFields()
{
    using VornJsonFields::field;
    using S = VornAIModelCatalogDocument;
    // The nested provider and model lists are converted by their own JSON functions, so their keys
    // are not named here.
    static const auto table = VornJsonFields::table<S>(
        "catalog", field("schemaVersion", &S::schemaVersion), field("catalogVersion", &S::catalogVersion),
        field("updatedAt", &S::updatedAt), field("ttlSeconds", &S::ttlSeconds), field("source", &S::source),
        field("providers", &S::providers), field("models", &S::models));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const VornAIModelCatalogDocument& document)
{
    json = VornJsonFields::write(document, aiModelCatalogDocumentFields());
}

void from_json(const nlohmann::json& json, VornAIModelCatalogDocument& document)
{
    document = VornJsonFields::read(json, aiModelCatalogDocumentFields());
}
