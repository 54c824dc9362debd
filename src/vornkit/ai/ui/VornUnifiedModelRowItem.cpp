/*
 * Decides whether a row stays in the filtered list. The category is tested first, so a row it
 * rejects costs no text conversion.
 */
#include "vornkit/ai/ui/VornUnifiedModelRowItem.h"

#include "vornkit/ai/VornAIText.h"

namespace {

// The categories overlap: a managed row leaves isLocal false and so passes both zarquelOn and
// cloud.
bool passes(const VornUnifiedModelRowItem& row, VornAIModelFilterCategory category)
{
    switch (category) {
    case VornAIModelFilterCategory::all: return true;
    case VornAIModelFilterCategory::zarquelOn: return row.isZarquelOnManaged;
    case VornAIModelFilterCategory::cloud: return !row.isLocal;
    case VornAIModelFilterCategory::local: return row.isLocal;
    case VornAIModelFilterCategory::installed: return row.isInstalledLocally;
    case VornAIModelFilterCategory::reasoning: return row.supportsReasoning;
    case VornAIModelFilterCategory::vision: return row.supportsVision;
    }
    // Reached only by a value outside the listed enumerators; such a category shows nothing.
    return false;
}

// Only the haystack is lowered here, so the needle must already be lower case: "Pro" as a needle
// would never match.
bool contains(std::string_view haystack, std::string_view lowerNeedle)
{
    return VornAIText::lowercased(haystack).find(lowerNeedle) != std::string::npos;
}

} // namespace

bool VornUnifiedModelRowItem::matches(VornAIModelFilterCategory category, std::string_view query) const
{
    if (!passes(*this, category)) {
        return false;
    }
    // Lowered once here for all the fields and tags compared below.
    const std::string needle = VornAIText::lowercased(VornAIText::trimmed(query));
    if (needle.empty()) {
        return true;
    }
    for (const std::string* field : {&displayName, &apiModelId, &vendor, &providerId, &summaryText}) {
        if (contains(*field, needle)) {
            return true;
        }
    }
    for (const std::string& tag : tags) {
        if (contains(tag, needle)) {
            return true;
        }
    }
    return false;
}
