/*
 * Merges a built-in table of managed models, the catalog document and the models local servers
 * reported into one sorted list of rows. The managed rows come first, then local models without a
 * catalog match, then the catalog's specs. Each stage records lower-cased keys in one set, and the
 * later two skip keys already there, so the order of the stages decides which row wins. Catalog
 * specs also look for an installed counterpart through two maps over the local models. A last
 * stable sort orders by priority number and then by name.
 */
#include "vornkit/ai/ui/VornUnifiedCatalogBuilder.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "vornkit/ai/VornAIText.h"
#include "vornkit/ai/VornHostPhysicalMemory.h"
#include "vornkit/language/VornText.h"
#include "vornkit/utilities/VornSaturatingAdd.h"

namespace {

using VornAIText::lowercased;

// Fallback facts about one managed model: ctx, vision and reasoning count only when the catalog
// has no spec for apiId. The views must point at text that outlives the entry, as the string
// literals in managedModels() do.
struct ManagedModel {
    std::string_view apiId;
    std::string_view nameEN;
    std::string_view nameTR;
    bool isAuto;
    std::int64_t ctx;
    bool vision;
    bool reasoning;
    std::string_view summaryEN;
    std::string_view summaryTR;
    std::vector<std::string> tags;
    std::int64_t order;
};

const std::vector<ManagedModel>& managedModels()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const std::vector<ManagedModel> models = {
        {"zarquelon-auto", "ZarquelOn Auto (Smart Cost Router)", "ZarquelOn Auto (Akıllı Maliyet Yönlendirici)", true,
         200000, true, true,
         "Automatically routes each prompt to the best price/quality model on your shared ZarquelOn Credits.",
         "Her istemi görev zorluğuna göre en verimli fiyat/kalite modeline otomatik yönlendirir.",
         {"zarquelon", "auto", "router", "smart", "credits", "recommended"}, 0},
        {"zarquelon-agent-pro", "ZarquelOn Agent Pro", "ZarquelOn Agent Pro", false, 200000, true, true,
         "High-capability managed model for complex reasoning, coding, and multi-step agent tasks.",
         "Karmaşık akıl yürütme, kodlama ve çok adımlı ajan görevleri için üst seviye yönetilen model.",
         {"zarquelon", "agent", "pro", "coding", "vision", "tools"}, 1},
        {"zarquelon-doc-fast", "ZarquelOn Doc Fast", "ZarquelOn Doc Fast", false, 128000, true, false,
         "Ultra-fast, low-cost managed model tuned for summaries, translations, email drafts, and documents.",
         "Özetleme, çeviri, e-posta taslakları ve belge iş akışları için çok hızlı ve ekonomik yönetilen model.",
         {"zarquelon", "fast", "doc", "summary", "cheap"}, 2},
    };
    return models;
}

// Bases of sortPriority, above the managed rows' 0 to 2. A position or sort order is added to its
// base, so the groups stay apart only while that offset is smaller than the gap to the next base:
// below 10 for local rows, 80 for installed ones and 100 for cloud ones.
constexpr std::int64_t localRowsBase = 10;
constexpr std::int64_t installedCatalogBase = 20;
constexpr std::int64_t cloudCatalogBase = 100;
constexpr std::int64_t localCatalogBase = 200;

VornUnifiedModelRowItem managedRow(const ManagedModel& entry, const std::optional<VornAIModelSpec>& spec,
                                   VornLanguage language)
{
    VornUnifiedModelRowItem row;
    // The prefix gives "zarquelon/zarquelon-auto" as the row's identity, while apiModelId keeps
    // the bare "zarquelon-auto".
    row.id = std::string(VornUnifiedCatalogBuilder::managedRowPrefix) + std::string(entry.apiId);
    row.apiModelId = std::string(entry.apiId);
    // Only the router's name is chosen by language; the other managed models show nameEN in every
    // language.
    row.displayName = entry.isAuto ? vornText(entry.nameEN, entry.nameTR, language) : std::string(entry.nameEN);
    row.providerId = std::string(VornUnifiedCatalogBuilder::managedProviderId);
    row.vendor = "ZarquelOn";
    row.isZarquelOnManaged = true;
    row.isManagedAutoRouter = entry.isAuto;
    // A catalog spec overrides the table for these four facts. Without one, tool support is taken
    // as given, since the table has no field for it.
    row.contextWindow = spec ? spec->contextWindow : entry.ctx;
    row.supportsVision = spec ? spec->capabilities.vision : entry.vision;
    row.supportsReasoning = spec ? spec->capabilities.reasoning : entry.reasoning;
    row.supportsTools = spec ? spec->capabilities.toolCalling : true;
    // The router's price depends on where it routes, so a catalog price would mislead.
    if (spec && !entry.isAuto) {
        row.pricing = spec->pricing;
    }
    row.ramFit = VornAIRamFit::cloud;
    row.summaryText = vornText(entry.summaryEN, entry.summaryTR, language);
    row.tags = entry.tags;
    row.sortPriority = entry.order;
    return row;
}

// Makes the row of a local model that has no catalog match. Context window, pricing, vision and
// reasoning keep the row's defaults (0, none, false, false), as nothing here supplies them.
VornUnifiedModelRowItem localRow(const VornAIDiscoveredLocalModel& model, std::int64_t position, VornLanguage language)
{
    // The comparison is exact, and any other provider id gets the LM Studio label below.
    const bool isOllama = model.providerId == "ollama";
    VornUnifiedModelRowItem row;
    row.id = model.id;
    row.apiModelId = model.apiModelId;
    row.displayName = model.displayName;
    row.providerId = model.providerId;
    row.vendor = isOllama ? "Ollama" : "LM Studio";
    row.isLocal = true;
    row.isInstalledLocally = true;
    row.localSizeBytes = model.sizeBytes;
    // Fixed rather than calculated: neither a spec nor the host's memory reaches this function.
    row.ramFit = VornAIRamFit::comfortable;
    row.supportsTools = true;
    row.summaryText = vornText("Installed locally on this Mac (" + model.providerId + "). 100% offline.",
                               "Bu Mac'te yerel olarak kurulu (" + model.providerId + "). %100 çevrimdışı.", language);
    row.tags = {"local", "installed", model.providerId};
    // The position is the index in the whole discovered list, so skipped models leave gaps: if
    // index 0 has a catalog match, the model at index 1 still gets 11.
    row.sortPriority = vornSaturatingAdd(localRowsBase, position);
    if (isOllama) {
        row.ollamaTag = model.apiModelId;
    }
    return row;
}

// Display names ordered as the language orders them, ignoring case.
class NameOrder {
public:
    // Tries the language's collator, then the root one. If neither can be made, m_collator stays
    // null and less() falls back to comparing lower-cased bytes.
    explicit NameOrder(VornLanguage language)
    {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale = icu::Locale::forLanguageTag(std::string(rawValue(language)), status);
        if (U_SUCCESS(status)) {
            m_collator.reset(icu::Collator::createInstance(locale, status));
        }
        if (U_FAILURE(status) || !m_collator) {
            // ICU calls return at once when handed a failed status, so it must be reset before the
            // second attempt.
            status = U_ZERO_ERROR;
            m_collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        }
        if (m_collator) {
            // Secondary strength compares base letters and accents but not case: "Pro" and "pro"
            // are equal, "e" and "é" are not.
            m_collator->setStrength(icu::Collator::SECONDARY);
        }
    }

    [[nodiscard]] bool less(const std::string& a, const std::string& b) const
    {
        if (!m_collator) {
            return lowercased(a) < lowercased(b);
        }
        UErrorCode status = U_ZERO_ERROR;
        const auto result = m_collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                    icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        // A failed comparison answers false, which the sort takes as no preference between the two
        // names.
        return U_SUCCESS(status) && result == UCOL_LESS;
    }

private:
    std::unique_ptr<icu::Collator> m_collator;
};

} // namespace

namespace VornUnifiedCatalogBuilder {

std::vector<VornUnifiedModelRowItem> buildRows(const VornAIModelCatalogDocument& document,
                                               const std::vector<VornAIDiscoveredLocalModel>& discoveredLocal,
                                               VornLanguage language)
{
    return buildRows(document, discoveredLocal, language, vornHostPhysicalMemoryGB());
}

std::vector<VornUnifiedModelRowItem> buildRows(const VornAIModelCatalogDocument& document,
                                               const std::vector<VornAIDiscoveredLocalModel>& discoveredLocal,
                                               VornLanguage language, double hostRamGB)
{
    std::vector<VornUnifiedModelRowItem> rows;
    // Holds three kinds of lower-cased key: bare managed ids, prefixed managed ids and
    // "provider:model" pairs.
    std::unordered_set<std::string> seen;

    for (const ManagedModel& entry : managedModels()) {
        rows.push_back(managedRow(entry, document.model(entry.apiId), language));
        // Both spellings are entered because the check on managed catalog specs below looks up the
        // spec's apiModelId alone, with or without the prefix.
        seen.insert(lowercased(entry.apiId));
        seen.insert(lowercased(std::string(managedRowPrefix) + std::string(entry.apiId)));
    }

    // The maps point into discoveredLocal, which must not change while they are in use. Assignment
    // through [] means that the last of several models with one key wins.
    std::unordered_map<std::string, const VornAIDiscoveredLocalModel*> byCatalogId;
    std::unordered_map<std::string, const VornAIDiscoveredLocalModel*> byLocalKey;
    for (const VornAIDiscoveredLocalModel& model : discoveredLocal) {
        if (model.catalogMatch) {
            byCatalogId[lowercased(model.catalogMatch->id)] = &model;
        }
        // Each model is filed under its pair and under its bare id, for example "ollama:abc:8b"
        // and "abc:8b". The bare key is what an Ollama tag from the catalog can match, whichever
        // provider reported the model.
        byLocalKey[lowercased(model.providerId + ":" + model.apiModelId)] = &model;
        byLocalKey[lowercased(model.apiModelId)] = &model;
    }

    for (std::size_t i = 0; i < discoveredLocal.size(); ++i) {
        const VornAIDiscoveredLocalModel& model = discoveredLocal[i];
        // This must come before the insertion below. If a matched model claimed its pair, a
        // catalog spec with the same pair would be dropped as a duplicate and the model would have
        // no row.
        if (model.catalogMatch) {
            continue;
        }
        // The first of several equal pairs keeps its row. The claimed pair also keeps out a
        // catalog spec that has the same provider and model id.
        if (!seen.insert(lowercased(model.providerId + ":" + model.apiModelId)).second) {
            continue;
        }
        rows.push_back(localRow(model, static_cast<std::int64_t>(i), language));
    }

    // The maps hold lower-cased keys, so the key is lowered here for every lookup; null means no
    // counterpart.
    const auto find = [](const auto& map, const std::string& key) -> const VornAIDiscoveredLocalModel* {
        const auto it = map.find(lowercased(key));
        return it == map.end() ? nullptr : it->second;
    };
    for (const VornAIModelSpec& spec : document.models) {
        const bool isManaged = VornAIText::equalsIgnoringCase(spec.providerId, managedProviderId);
        // Skips the catalog's entry for a model that already has a managed row. Managed specs
        // missing from the built-in table go on and get an ordinary catalog row.
        if (isManaged && seen.contains(lowercased(spec.apiModelId))) {
            continue;
        }
        // When the catalog repeats a pair, the first spec wins.
        if (!seen.insert(lowercased(spec.providerId + ":" + spec.apiModelId)).second) {
            continue;
        }
        // Lookups run from the most specific to the loosest: the catalog match found at discovery,
        // then the provider and model pair, then the Ollama tag. The first hit ends the search.
        const VornAIDiscoveredLocalModel* counterpart = find(byCatalogId, spec.id);
        if (!counterpart) {
            counterpart = find(byLocalKey, spec.providerId + ":" + spec.apiModelId);
        }
        if (!counterpart && spec.localSpecs && spec.localSpecs->ollamaTag) {
            counterpart = find(byLocalKey, *spec.localSpecs->ollamaTag);
        }
        const bool isLocal = lowercased(spec.deployment) == "local";
        // Being installed outranks the deployment: a spec with sort order 5 gets 25 when
        // installed, otherwise 205 if local and 105 if not.
        const std::int64_t base = counterpart ? installedCatalogBase : (isLocal ? localCatalogBase : cloudCatalogBase);

        VornUnifiedModelRowItem row;
        row.id = spec.id;
        row.apiModelId = spec.apiModelId;
        row.displayName = spec.displayName;
        row.providerId = spec.providerId;
        row.vendor = spec.vendor;
        row.isZarquelOnManaged = isManaged;
        row.isLocal = isLocal;
        // Independent of isLocal, which follows the spec's deployment, so a row can be installed
        // without being marked local.
        row.isInstalledLocally = counterpart != nullptr;
        row.contextWindow = spec.contextWindow;
        row.pricing = spec.pricing;
        if (spec.localSpecs) {
            row.minRamGb = spec.localSpecs->minRamGb;
            row.recommendedRamGb = spec.localSpecs->recommendedRamGb;
            row.ollamaTag = spec.localSpecs->ollamaTag;
        }
        if (counterpart) {
            row.localSizeBytes = counterpart->sizeBytes;
        }
        row.ramFit = spec.ramFit(hostRamGB);
        row.supportsVision = spec.capabilities.vision;
        row.supportsReasoning = spec.capabilities.reasoning;
        row.supportsTools = spec.capabilities.toolCalling;
        row.summaryText = spec.summary.resolved(language);
        row.tags.reserve(spec.tags.size() + 1);
        // The family goes in as a tag so that the row's text search, which looks through tags but
        // has no family field, can find it.
        row.tags.push_back(spec.family);
        row.tags.insert(row.tags.end(), spec.tags.begin(), spec.tags.end());
        row.sortPriority = vornSaturatingAdd(base, spec.sortOrder);
        rows.push_back(std::move(row));
    }

    // Made once for the whole sort, as creating a collator for each comparison would be costly.
    const NameOrder order(language);
    // Rows equal in priority and name keep the order in which they were added, so the result is
    // the same for the same input.
    std::stable_sort(rows.begin(), rows.end(), [&](const VornUnifiedModelRowItem& a, const VornUnifiedModelRowItem& b) {
        if (a.sortPriority != b.sortPriority) {
            return a.sortPriority < b.sortPriority;
        }
        return order.less(a.displayName, b.displayName);
    });
    return rows;
}

} // namespace VornUnifiedCatalogBuilder
