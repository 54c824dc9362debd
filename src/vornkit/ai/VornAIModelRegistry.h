#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vornkit/ai/VornAIDiscoveredLocalModel.h"
#include "vornkit/ai/VornAIModelCatalogDocument.h"
#include "vornkit/ai/VornAIModelSyncMeta.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/net/http/VornHttpClient.h"

// Owns the model catalog on disk and in memory: the cached download with its sync record, conditional
// downloads from the catalog server, the bundled fallback, and local model discovery. Nothing here throws or
// reports: every failure ends in a usable catalog. Safe to call from several threads; the lock is not held
// while a request is in flight.
class VornAIModelRegistry {
public:
    static constexpr std::string_view defaultCatalogURL = "https://zarquelon.com/api/v1/ai/models.json";
    static constexpr std::string_view catalogURLDefaultsKey = "com.zarquelon.aiModelsURL";
    static constexpr std::string_view catalogURLEnvironmentVariable = "ZARQUELON_AI_MODELS_URL";
    static constexpr std::string_view userAgent = "VornKit-AICatalog/1.0";
    static constexpr std::chrono::milliseconds syncTimeout{8000};
    static constexpr std::chrono::milliseconds discoveryTimeout{1400};
    static constexpr std::int64_t minimumSyncIntervalSeconds = 300;
    static constexpr std::int64_t fallbackTTLSeconds = 21600;
    // A failed check waits this long before the next unforced one, doubling per failure up to the maximum.
    static constexpr std::chrono::seconds firstRetryDelay{60};
    static constexpr std::chrono::seconds maximumRetryDelay{3600};
    static constexpr std::uint64_t maximumCatalogBytes = 16U * 1024U * 1024U;
    static constexpr std::uint64_t maximumDiscoveryBytes = 4U * 1024U * 1024U;

    struct Current {
        VornAIModelCatalogDocument document;
        VornAIModelSyncMeta meta;
    };
    struct SyncResult {
        VornAIModelCatalogDocument document;
        VornAIModelSyncMeta meta;
        bool updated = false;
    };

    // No folder: <data home>/ZarquelOn/AI. No fallback resource: resources/ai/ai-models-default.json.
    VornAIModelRegistry(std::optional<std::filesystem::path> cacheDirectory, std::optional<std::string> remoteURLOverride,
                        VornHttpClient& http, const VornClock& clock,
                        std::optional<std::filesystem::path> fallbackResource = std::nullopt);

    [[nodiscard]] static VornAIModelRegistry& shared();

    // The first non-blank of `override`, $ZARQUELON_AI_MODELS_URL and the user default, trimmed; else the
    // built-in URL.
    [[nodiscard]] static std::string resolvedCatalogURL(std::optional<std::string_view> override);
    // The bundled catalog resource, or the minimal empty catalog when it is missing or does not decode.
    [[nodiscard]] static VornAIModelCatalogDocument loadBundledFallback(const std::filesystem::path& resource,
                                                                        const VornClock& clock);
    [[nodiscard]] static std::filesystem::path defaultFallbackResource();
    [[nodiscard]] VornAIModelCatalogDocument loadBundledFallback() const;

    [[nodiscard]] const std::filesystem::path& cacheDirectory() const noexcept { return m_cacheDirectory; }
    [[nodiscard]] std::filesystem::path modelsFileURL() const { return m_cacheDirectory / "models.json"; }
    [[nodiscard]] std::filesystem::path metaFileURL() const { return m_cacheDirectory / "sync-meta.json"; }

    [[nodiscard]] Current loadCurrent();
    // A cancelled check ends at once with the current catalog and no back-off.
    [[nodiscard]] SyncResult syncIfNeeded(bool force, const VornHttpCancellation* cancellation = nullptr);
    [[nodiscard]] std::vector<VornAIDiscoveredLocalModel> discoverLocalModels(
        std::string_view ollamaBaseURL, std::string_view lmStudioBaseURL,
        const VornHttpCancellation* cancellation = nullptr);

private:
    [[nodiscard]] Current loadCurrentLocked();
    void noteFailure();
    void persistMeta(const VornAIModelSyncMeta& meta);
    void persistAtomic(std::string_view bytes, const std::filesystem::path& target);
    [[nodiscard]] std::optional<nlohmann::json> fetchLocalList(const std::string& url,
                                                               const VornHttpCancellation* cancellation);

    std::filesystem::path m_cacheDirectory;
    std::optional<std::string> m_remoteURLOverride;
    VornHttpClient* m_http;
    const VornClock* m_clock;
    std::filesystem::path m_fallbackResource;

    std::mutex m_mutex;
    std::optional<VornAIModelCatalogDocument> m_inMemoryDocument;
    std::optional<VornAIModelSyncMeta> m_inMemoryMeta;
    int m_consecutiveFailures = 0;
    std::optional<VornClock::TimePoint> m_retryNotBefore;
};
