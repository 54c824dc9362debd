#include "vornkit/ai/VornAIModelSyncMeta.h"

#include "vornkit/core/VornEnumFromRaw.h"
#include "vornkit/json/VornJson.h"

namespace VornAICatalogOrigins {

std::string_view rawValue(VornAICatalogOrigin origin) noexcept
{
    switch (origin) {
    case VornAICatalogOrigin::remote: return "remote";
    case VornAICatalogOrigin::localCache: return "localCache";
    case VornAICatalogOrigin::bundled: return "bundled";
    }
    return "bundled";
}

std::optional<VornAICatalogOrigin> fromRaw(std::string_view text) noexcept
{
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
    origin = *parsed;
}

void to_json(nlohmann::json& json, const VornAIModelSyncMeta& meta)
{
    json = {{"sourceUrl", meta.sourceUrl}, {"origin", meta.origin}};
    VornJson::putOptional(json, "etag", meta.etag);
    VornJson::putOptional(json, "lastSyncedAt", meta.lastSyncedAt);
    VornJson::putOptional(json, "lastCheckedAt", meta.lastCheckedAt);
    VornJson::putOptional(json, "catalogVersion", meta.catalogVersion);
}

void from_json(const nlohmann::json& json, VornAIModelSyncMeta& meta)
{
    using namespace VornJson;
    const auto& o = requireObject(json, "sync meta");
    VornAIModelSyncMeta m;
    m.etag = optionalString(o, "etag");
    m.lastSyncedAt = optionalString(o, "lastSyncedAt");
    m.lastCheckedAt = optionalString(o, "lastCheckedAt");
    m.sourceUrl = requireString(o, "sourceUrl");
    m.catalogVersion = optionalString(o, "catalogVersion");
    m.origin = require(o, "origin").get<VornAICatalogOrigin>();
    meta = std::move(m);
}
