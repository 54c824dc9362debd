/*
 * Converts the catalog's sync record and its origin to and from JSON. The origin travels as a
 * fixed text, and one that matches no known name is refused instead of being replaced by a
 * default. The record itself is read and written through a single field table.
 */
#include "vornkit/ai/VornAIModelSyncMeta.h"

#include "vornkit/core/VornEnumFromRaw.h"
#include "vornkit/json/VornJsonFields.h"

namespace VornAICatalogOrigins {

std::string_view rawValue(VornAICatalogOrigin origin) noexcept
{
    switch (origin) {
    case VornAICatalogOrigin::remote: return "remote";
    case VornAICatalogOrigin::localCache: return "localCache";
    case VornAICatalogOrigin::bundled: return "bundled";
    }
    // Reached only by a value outside the enumerators; it matches the record's default origin.
    return "bundled";
}

std::optional<VornAICatalogOrigin> fromRaw(std::string_view text) noexcept
{
    // Candidates are spelled by rawValue, so both directions share one set of names. A new
    // enumerator must be added to this list too.
    return vornEnumFromRaw<VornAICatalogOrigin>(
        {VornAICatalogOrigin::remote, VornAICatalogOrigin::localCache, VornAICatalogOrigin::bundled}, text,
        [](VornAICatalogOrigin value) { return rawValue(value); });
}

} // namespace VornAICatalogOrigins

void to_json(nlohmann::json& json, VornAICatalogOrigin origin)
{
    json = std::string(VornAICatalogOrigins::rawValue(origin));
}

void from_json(const nlohmann::json& json, VornAICatalogOrigin& origin)
{
    const auto parsed = VornAICatalogOrigins::fromRaw(VornJson::asString(json, "origin"));
    if (!parsed) {
        throw VornJson::Error("origin", "names no origin");
    }
    // Set only after a match, so a refused text leaves the caller's origin untouched.
    origin = *parsed;
}

namespace {

const auto& aiModelSyncMetaFields()
{
    using VornJsonFields::field;
    using S = VornAIModelSyncMeta;
    // Initialised once, on first use; later calls return the same table.
    static const auto table = VornJsonFields::table<S>(
        "sync meta", field("etag", &S::etag), field("lastSyncedAt", &S::lastSyncedAt),
        field("lastCheckedAt", &S::lastCheckedAt), field("sourceUrl", &S::sourceUrl),
        field("catalogVersion", &S::catalogVersion), field("origin", &S::origin));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const VornAIModelSyncMeta& meta)
{
    json = VornJsonFields::write(meta, aiModelSyncMetaFields());
}

void from_json(const nlohmann::json& json, VornAIModelSyncMeta& meta)
{
    meta = VornJsonFields::read(json, aiModelSyncMetaFields());
}
