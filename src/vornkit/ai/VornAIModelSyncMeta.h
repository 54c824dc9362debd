#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Where the current catalog came from.
enum class VornAICatalogOrigin { remote, localCache, bundled };

namespace VornAICatalogOrigins {
[[nodiscard]] std::string_view rawValue(VornAICatalogOrigin origin) noexcept;
[[nodiscard]] std::optional<VornAICatalogOrigin> fromRaw(std::string_view text) noexcept;
} // namespace VornAICatalogOrigins

// The synchronisation record kept beside the cached catalog (`sync-meta.json`). Times are ISO 8601 text in
// UTC with whole seconds; absent optional fields are left out when encoded.
struct VornAIModelSyncMeta {
    std::optional<std::string> etag;
    std::optional<std::string> lastSyncedAt;
    std::optional<std::string> lastCheckedAt;
    std::string sourceUrl;
    std::optional<std::string> catalogVersion;
    VornAICatalogOrigin origin = VornAICatalogOrigin::bundled;

    bool operator==(const VornAIModelSyncMeta&) const = default;
};

void to_json(nlohmann::json& json, VornAICatalogOrigin origin);
void from_json(const nlohmann::json& json, VornAICatalogOrigin& origin);
void to_json(nlohmann::json& json, const VornAIModelSyncMeta& meta);
void from_json(const nlohmann::json& json, VornAIModelSyncMeta& meta);
