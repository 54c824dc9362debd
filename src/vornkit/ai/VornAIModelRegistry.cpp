/*
 * Supplies a model catalog from memory, the cached files or the bundled fallback, and refreshes it
 * over HTTP. syncIfNeeded takes a snapshot and decides under m_mutex whether a check is due, sends
 * the request unlocked, then locks again to store the result on disk and in memory. The mutex
 * guards the in-memory document and sync record as well as the back-off state. noteFailure locks
 * it itself, so it has to be called with the lock released. Local discovery only borrows a copy of
 * the catalog to match the models it finds.
 */
#include "vornkit/ai/VornAIModelRegistry.h"

#include <algorithm>
#include <cstdlib>

#include "vornkit/ai/VornAIText.h"
#include "vornkit/core/VornISO8601.h"
#include "vornkit/core/VornSystemClock.h"
#include "vornkit/defaults/VornUserDefaults.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/net/VornURL.h"
#include "vornkit/net/http/VornCurlHttpClient.h"
#include "vornkit/net/http/VornHttpError.h"
#include "vornkit/utilities/VornPlainText.h"

namespace {

// Folds an empty result and an exception into the same nullopt, so callers need just one fallback
// branch.
std::optional<std::string> readSmallFile(const std::filesystem::path& path, std::uint64_t maximumBytes)
{
    try {
        const auto bytes = VornPrivateFile::readRegularFile(path, maximumBytes);
        if (!bytes) {
            return std::nullopt;
        }
        return std::string(bytes->begin(), bytes->end());
    } catch (const std::exception&) {
        return std::nullopt; // missing or unreadable: no cached copy
    }
}

// Cached, bundled and downloaded bytes all pass through here, so a catalog from any of these
// sources has to decode before it is used.
std::optional<VornAIModelCatalogDocument> decodeDocument(std::string_view bytes)
{
    try {
        return VornAIModelCatalogDocument::decode(bytes);
    } catch (const VornJson::Error&) {
        return std::nullopt;
    }
}

// Lets callers append a path that starts with a slash without doubling it when the base URL
// already ends in one.
std::string withoutSlashes(std::string_view text)
{
    return std::string(VornPlainText::trimByte(text, '/'));
}

} // namespace

// Only the addresses of http and clock are kept, so both objects must outlive the registry. The
// cached files are not read until the catalog is first needed.
VornAIModelRegistry::VornAIModelRegistry(std::optional<std::filesystem::path> cacheDirectory,
                                         std::optional<std::string> remoteURLOverride, VornHttpClient& http,
                                         const VornClock& clock, std::optional<std::filesystem::path> fallbackResource)
    : m_cacheDirectory(cacheDirectory ? std::move(*cacheDirectory) : VornPaths::suiteDataDirectory() / "AI"),
      m_remoteURLOverride(std::move(remoteURLOverride)), m_http(&http), m_clock(&clock),
      m_fallbackResource(fallbackResource ? std::move(*fallbackResource) : defaultFallbackResource())
{
}

VornAIModelRegistry& VornAIModelRegistry::shared()
{
    // A local static is constructed once, on the first call, even when several threads arrive
    // together. With no override given, the environment variable and the user default can decide
    // the URL.
    static VornAIModelRegistry registry(std::nullopt, std::nullopt, VornCurlHttpClient::shared(),
                                        VornSystemClock::shared());
    return registry;
}

// Looks the sources up again on each call. A blank source falls through to the next one, but a
// non-blank malformed one still wins; syncIfNeeded finds that out when it parses the URL.
std::string VornAIModelRegistry::resolvedCatalogURL(std::optional<std::string_view> override)
{
    if (override) {
        if (std::string text = VornAIText::trimmed(*override); !text.empty()) {
            return text;
        }
    }
    // getenv needs a null-terminated string, which a string_view does not promise, hence the
    // temporary std::string.
    if (const char* environment = std::getenv(std::string(catalogURLEnvironmentVariable).c_str())) {
        if (std::string text = VornAIText::trimmed(environment); !text.empty()) {
            return text;
        }
    }
    try {
        if (const auto stored = VornUserDefaults::standard().string(catalogURLDefaultsKey)) {
            if (std::string text = VornAIText::trimmed(*stored); !text.empty()) {
                return text;
            }
        }
    } catch (const std::exception&) {
        // unreadable defaults count as unset
    }
    return std::string(defaultCatalogURL);
}

std::filesystem::path VornAIModelRegistry::defaultFallbackResource()
{
    return VornPaths::resourceDirectory() / "ai" / "ai-models-default.json";
}

VornAIModelCatalogDocument VornAIModelRegistry::loadBundledFallback(const std::filesystem::path& resource,
                                                                    const VornClock& clock)
{
    if (const auto bytes = readSmallFile(resource, maximumCatalogBytes)) {
        if (auto document = decodeDocument(*bytes)) {
            return std::move(*document);
        }
    }
    VornAIModelCatalogDocument minimal;
    minimal.schemaVersion = 1;
    minimal.catalogVersion = "fallback";
    minimal.updatedAt = VornISO8601::format(clock.now());
    minimal.ttlSeconds = fallbackTTLSeconds;
    minimal.source = std::string(defaultCatalogURL);
    return minimal;
}

VornAIModelCatalogDocument VornAIModelRegistry::loadBundledFallback() const
{
    return loadBundledFallback(m_fallbackResource, *m_clock);
}

VornAIModelRegistry::Current VornAIModelRegistry::loadCurrent()
{
    // std::mutex cannot be locked twice by one thread, so code that already holds it calls
    // loadCurrentLocked directly, as syncIfNeeded does.
    std::lock_guard lock(m_mutex);
    return loadCurrentLocked();
}

// The caller must hold m_mutex. The first call reads the files and fills memory; later calls
// return copies from memory and do not look at the disk again. Because the result is a copy, it
// stays valid after the lock is released.
VornAIModelRegistry::Current VornAIModelRegistry::loadCurrentLocked()
{
    if (m_inMemoryDocument && m_inMemoryMeta) {
        return {*m_inMemoryDocument, *m_inMemoryMeta};
    }
    // The sync record is read apart from the catalog, so a damaged record does not cost a good
    // cached catalog.
    std::optional<VornAIModelSyncMeta> storedMeta;
    if (const auto bytes = readSmallFile(metaFileURL(), maximumCatalogBytes)) {
        try {
            storedMeta = VornJson::parse(*bytes).get<VornAIModelSyncMeta>();
        } catch (const VornJson::Error&) {
            storedMeta.reset();
        }
    }
    std::optional<VornAIModelCatalogDocument> cached;
    if (const auto bytes = readSmallFile(modelsFileURL(), maximumCatalogBytes)) {
        cached = decodeDocument(*bytes);
    }
    VornAIModelSyncMeta meta;
    meta.sourceUrl = resolvedCatalogURL(m_remoteURLOverride);
    // A cached catalog without models counts as no cache. The stored record is used only together
    // with a cached catalog: its etag beside the bundled one could draw a 304 that confirms a
    // document this registry does not hold.
    if (cached && !cached->models.empty()) {
        if (storedMeta) {
            meta = *storedMeta;
        } else {
            meta.catalogVersion = cached->catalogVersion;
            meta.origin = VornAICatalogOrigin::localCache;
        }
    } else {
        // The record built here gets no check time, so the interval test in syncIfNeeded does not
        // hold back the first download.
        cached = loadBundledFallback();
        meta.catalogVersion = cached->catalogVersion;
        meta.origin = VornAICatalogOrigin::bundled;
    }
    m_inMemoryDocument = std::move(cached);
    m_inMemoryMeta = meta;
    return {*m_inMemoryDocument, *m_inMemoryMeta};
}

void VornAIModelRegistry::noteFailure()
{
    std::lock_guard lock(m_mutex);
    // The delay uses the count before this failure: 60 s, 120 s, 240 s and so on up to 1920 s, and
    // from the seventh failure 3600 s, since 60 * 64 = 3840 is over the maximum. Limiting the
    // shift to 16 keeps the product far from overflow and does not alter the result, as the
    // maximum applies long before.
    const int doublings = std::min(m_consecutiveFailures, 16);
    ++m_consecutiveFailures;
    const auto delay = std::min<std::chrono::seconds>(firstRetryDelay * (1LL << doublings), maximumRetryDelay);
    m_retryNotBefore = m_clock->now() + delay;
}

// With force, the interval, the back-off and the If-None-Match header are all skipped, so the
// whole catalog is requested. The updated flag is true only when a downloaded catalog has been
// stored; the other exits return the snapshot taken at the start.
VornAIModelRegistry::SyncResult VornAIModelRegistry::syncIfNeeded(bool force, const VornHttpCancellation* cancellation)
{
    Current current;
    {
        std::lock_guard lock(m_mutex);
        current = loadCurrentLocked();
        const auto now = m_clock->now();
        if (!force) {
            if (current.meta.lastCheckedAt) {
                // A check time that cannot be parsed is treated like a missing one, leaving only
                // the back-off to hold the request back.
                if (const auto checked = VornISO8601::tryParseTimePoint(*current.meta.lastCheckedAt)) {
                    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - *checked).count();
                    // The catalog sets its own interval, but not below 300 s: a ttlSeconds of 60
                    // still waits 300. With 21600, a check made 18000 s ago returns here without a
                    // request.
                    const std::int64_t interval = std::max(current.document.ttlSeconds, minimumSyncIntervalSeconds);
                    if (elapsed < interval) {
                        return {current.document, current.meta, false};
                    }
                }
            }
            // After a failed check, wait out the back-off instead of asking again at once.
            if (m_retryNotBefore && now < *m_retryNotBefore) {
                return {current.document, current.meta, false};
            }
        }
    }
    const std::string catalogURL = resolvedCatalogURL(m_remoteURLOverride);
    // An unusable URL counts as a failed check, so the back-off applies to it too. The lock from
    // the block above is already released, as noteFailure needs.
    if (!VornURL::parse(catalogURL)) {
        noteFailure();
        return {current.document, current.meta, false};
    }
    VornHttpRequest request;
    request.method = "GET";
    request.url = catalogURL;
    request.connectTimeout = syncTimeout;
    request.totalTimeout = syncTimeout;
    request.maximumBodyBytes = maximumCatalogBytes;
    request.followRedirects = true;
    request.headers.add("Accept", "application/json");
    request.headers.add("User-Agent", std::string(userAgent));
    // Sending the etag lets the server answer 304 without a body when the catalog has not changed.
    if (!force && current.meta.etag && !current.meta.etag->empty()) {
        request.headers.add("If-None-Match", *current.meta.etag);
    }
    // Taken before sending, so the recorded check time is the start of the request and the next
    // interval is not stretched by a slow reply.
    const std::string stamp = VornISO8601::format(m_clock->now());

    VornHttpResponse response;
    try {
        response = m_http->send(request, cancellation);
    } catch (const VornHttpError& error) {
        // A check called off by this process says nothing about the server: no back-off for it.
        if (error.kind() != VornHttpError::Kind::cancelled) {
            noteFailure();
        }
        return {current.document, current.meta, false};
    }
    // The server confirmed the catalog already held, so only the check time and source URL change,
    // while the etag and last sync time carry over. It still counts as a success and clears the
    // back-off.
    if (response.status == 304) {
        std::lock_guard lock(m_mutex);
        VornAIModelSyncMeta meta = current.meta;
        meta.lastCheckedAt = stamp;
        meta.sourceUrl = catalogURL;
        persistMeta(meta);
        m_inMemoryMeta = meta;
        m_consecutiveFailures = 0;
        m_retryNotBefore.reset();
        return {current.document, meta, false};
    }
    std::optional<VornAIModelCatalogDocument> downloaded;
    if (vornIsSuccessStatus(response.status)) {
        downloaded = decodeDocument(response.body);
    }
    // An error status, a body that does not decode and a catalog without models all end here, so a
    // bad reply cannot replace the catalog in use.
    if (!downloaded || downloaded->models.empty()) {
        noteFailure();
        return {current.document, current.meta, false};
    }
    VornAIModelSyncMeta meta;
    meta.etag = response.headers.value("ETag");
    if (!meta.etag) {
        meta.etag = current.meta.etag;
    }
    meta.lastSyncedAt = stamp;
    meta.lastCheckedAt = stamp;
    meta.sourceUrl = catalogURL;
    meta.catalogVersion = downloaded->catalogVersion;
    meta.origin = VornAICatalogOrigin::remote;

    std::lock_guard lock(m_mutex);
    // The catalog is written before its sync record. If the process stops in between, the old etag
    // sits beside the new catalog and the next check can simply download again; in the reverse
    // order a new etag could vouch for the old catalog. The body is stored as received, not
    // re-encoded.
    persistAtomic(response.body, modelsFileURL());
    persistMeta(meta);
    // Copied rather than moved, because the return below still moves downloaded into the result.
    m_inMemoryDocument = *downloaded;
    m_inMemoryMeta = meta;
    m_consecutiveFailures = 0;
    m_retryNotBefore.reset();
    return {std::move(*downloaded), meta, true};
}

void VornAIModelRegistry::persistMeta(const VornAIModelSyncMeta& meta)
{
    persistAtomic(VornJson::dumpPretty(nlohmann::json(meta)), metaFileURL());
}

// Both callers hold m_mutex, so this registry's writes do not overlap. Mode 0600 gives read and
// write access to the file's owner alone.
void VornAIModelRegistry::persistAtomic(std::string_view bytes, const std::filesystem::path& target)
{
    try {
        VornPrivateFile::ensurePrivateDirectory(m_cacheDirectory);
        VornPrivateFile::atomicWrite(target, bytes, 0600, VornPrivateFile::FolderOwner::program);
    } catch (const std::exception&) {
        // The cache is a convenience: memory holds the new state even when the disk write fails.
    }
}

// A bad URL, a failed or cancelled request, an error status, broken JSON and a reply that is not
// an object all give nullopt. A local server that is not running therefore just adds no models.
std::optional<nlohmann::json> VornAIModelRegistry::fetchLocalList(const std::string& url,
                                                                  const VornHttpCancellation* cancellation)
{
    if (!VornURL::parse(url)) {
        return std::nullopt;
    }
    VornHttpRequest request;
    request.method = "GET";
    request.url = url;
    // The servers are asked one after the other, so with both silent this limit of 1400 ms bounds
    // the wait to about 2.8 s.
    request.connectTimeout = discoveryTimeout;
    request.totalTimeout = discoveryTimeout;
    request.maximumBodyBytes = maximumDiscoveryBytes;
    try {
        const VornHttpResponse response = m_http->send(request, cancellation);
        if (!vornIsSuccessStatus(response.status)) {
            return std::nullopt;
        }
        nlohmann::json value = VornJson::parse(response.body);
        if (!value.is_object()) {
            return std::nullopt;
        }
        return value;
    } catch (const VornHttpError&) {
        return std::nullopt;
    } catch (const VornJson::Error&) {
        return std::nullopt;
    }
}

std::vector<VornAIDiscoveredLocalModel> VornAIModelRegistry::discoverLocalModels(std::string_view ollamaBaseURL,
                                                                                 std::string_view lmStudioBaseURL,
                                                                                 const VornHttpCancellation* cancellation)
{
    // One copy serves the whole run, so matching needs no lock and a sync on another thread cannot
    // change the catalog halfway.
    const VornAIModelCatalogDocument catalog = loadCurrent().document;
    std::vector<VornAIDiscoveredLocalModel> found;
    // The provider-specific id is tried first: "ollama/abc" before the bare "abc".
    const auto match = [&](const std::string& prefixed, const std::string& bare) {
        auto entry = catalog.model(prefixed);
        return entry ? entry : catalog.model(bare);
    };
    // One element that is not an object rejects the whole list, whereas an object without a usable
    // name or id is skipped alone by the loops below. The returned pointer refers into reply and
    // is valid only while reply lives.
    const auto objectsIn = [](const nlohmann::json& reply, const char* key) -> const nlohmann::json* {
        const auto list = reply.find(key);
        if (list == reply.end() || !list->is_array() ||
            !std::all_of(list->begin(), list->end(), [](const nlohmann::json& e) { return e.is_object(); })) {
            return nullptr;
        }
        return &*list;
    };
    if (const auto reply = fetchLocalList(withoutSlashes(ollamaBaseURL) + "/api/tags", cancellation)) {
        if (const nlohmann::json* models = objectsIn(*reply, "models")) {
            for (const auto& element : *models) {
                const auto name = element.find("name");
                if (name == element.end() || !name->is_string() || name->get<std::string>().empty()) {
                    continue;
                }
                VornAIDiscoveredLocalModel model;
                model.apiModelId = name->get<std::string>();
                model.id = "ollama/" + model.apiModelId;
                model.providerId = "ollama";
                if (const auto size = element.find("size"); size != element.end() && size->is_number()) {
                    // Reading as double accepts integer and fractional numbers alike. The bounds
                    // lie just inside the int64 range, because converting a double outside it is
                    // undefined behaviour; a size of 1e30 leaves sizeBytes unset but keeps the
                    // model.
                    const double bytes = size->get<double>();
                    // Out-of-range sizes are not a size.
                    if (bytes >= -9.2e18 && bytes <= 9.2e18) {
                        model.sizeBytes = static_cast<std::int64_t>(bytes);
                    }
                }
                model.catalogMatch = match(model.id, model.apiModelId);
                // Without a catalog match, a model "abc" is shown as "abc (Ollama)".
                model.displayName = model.catalogMatch ? model.catalogMatch->displayName : model.apiModelId + " (Ollama)";
                found.push_back(std::move(model));
            }
        }
    }
    // Only "/models" is appended here, so the base URL has to carry any version prefix itself.
    // Results follow the Ollama ones, and a model offered by both servers appears twice under
    // different ids.
    if (const auto reply = fetchLocalList(withoutSlashes(lmStudioBaseURL) + "/models", cancellation)) {
        if (const nlohmann::json* data = objectsIn(*reply, "data")) {
            for (const auto& element : *data) {
                const auto id = element.find("id");
                if (id == element.end() || !id->is_string() || id->get<std::string>().empty()) {
                    continue;
                }
                VornAIDiscoveredLocalModel model;
                model.apiModelId = id->get<std::string>();
                model.id = "lmstudio/" + model.apiModelId;
                model.providerId = "lmstudio";
                model.catalogMatch = match(model.id, model.apiModelId);
                model.displayName =
                    model.catalogMatch ? model.catalogMatch->displayName : model.apiModelId + " (LM Studio)";
                found.push_back(std::move(model));
            }
        }
    }
    return found;
}
