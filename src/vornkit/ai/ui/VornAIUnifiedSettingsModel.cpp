/*
 * Turns the host's bindings, the model catalog and the editing state into what an AI settings card
 * shows and writes. allRows builds the list that quickPicks, visibleRows and activeLabel take as
 * their input. Row choices, provider switches and endpoint edits reach the host through write,
 * which first clears what is left of an earlier choice. A choice that would send the user's key to
 * a new server waits in pendingEndpoint for acceptPendingEndpoint. The configuration is not
 * cached: config() asks the host again at each use.
 */
#include "vornkit/ai/ui/VornAIUnifiedSettingsModel.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "vornkit/ai/VornAICreditsGateway.h"
#include "vornkit/ai/VornAIEndpointTrust.h"
#include "vornkit/ai/VornAIText.h"
#include "vornkit/ai/ui/VornUnifiedCatalogBuilder.h"
#include "vornkit/credits/ui/VornCreditsUIFormatter.h"
#include "vornkit/credits/ui/VornCreditsWalletText.h"
#include "vornkit/language/VornText.h"
#include "vornkit/net/http/VornHttpError.h"
#include "vornkit/net/http/VornHttpPolicy.h"
#include "vornkit/utilities/VornPlainText.h"

namespace {

using VornAIText::lowercased;

constexpr std::string_view ollamaChatEndpoint = "http://127.0.0.1:11434/api/chat";
constexpr std::string_view lmStudioBaseURL = "http://127.0.0.1:1234/v1";
constexpr std::string_view openAICompatibleFormat = "openai-compatible";
constexpr std::string_view defaultActiveLabel = "ZarquelOn Auto";
// Inclusive upper bounds on the input price per million tokens, in rising order; priceLabel tests
// them from the lowest up.
constexpr double veryEconomicalUpTo = 0.35;
constexpr double economicalUpTo = 1.25;
constexpr double standardUpTo = 4.0;

std::string creditsEndpoint()
{
    return VornAICreditsGateway::resolvedGatewayURL() + std::string(VornAIProviders::creditsChatPath);
}

// Turns the policy's exception into a yes or no. Only VornHttpError means refused; another
// exception still reaches the caller.
bool isAllowed(std::string_view url)
{
    try {
        VornHttpPolicy::requireAllowedURL(url);
        return true;
    } catch (const VornHttpError&) {
        return false;
    }
}

// The host of a URL for display: between "://" and the next "/", without user information.
std::string hostOf(std::string_view url)
{
    const auto scheme = url.find("://");
    std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
    // Cut before looking for '@': in "host/a@other" the '@' belongs to the path, and searching
    // first would show "other" as the host.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    // "me@host:8443" gives "host:8443": the user part goes, the port stays.
    const auto at = rest.rfind('@');
    return std::string(at == std::string_view::npos ? rest : rest.substr(at + 1));
}

// The order of the candidates outranks the order of the rows: a later candidate is tried only when
// no row matches an earlier one. Ids compare without regard to case. The result points into rows,
// so it is valid only while that vector lives unchanged.
const VornUnifiedModelRowItem* firstMatch(const std::vector<VornUnifiedModelRowItem>& rows,
                                          std::initializer_list<std::string_view> candidates)
{
    for (const std::string_view candidate : candidates) {
        const std::string key = lowercased(candidate);
        for (const auto& row : rows) {
            if (lowercased(row.id) == key || lowercased(row.apiModelId) == key) {
                return &row;
            }
        }
    }
    return nullptr;
}

} // namespace

// The editing state is built from m_inputs.dispatcher, so m_inputs must stay declared before
// m_uiState in the class.
VornAIUnifiedSettingsModel::VornAIUnifiedSettingsModel(Inputs inputs)
    : m_inputs(std::move(inputs)), m_uiState(std::make_unique<VornAIUnifiedSettingsUIState>(m_inputs.dispatcher))
{
    // Checked once here, because catalog() and config() use these without a test. The clear and
    // connect actions and the credits source may be absent and are tested where they are used.
    if (!m_inputs.catalog || !m_inputs.config.get || !m_inputs.config.set || !m_inputs.keyActions.save) {
        throw std::logic_error("AI settings card needs a catalog, a configuration binding and a key save action");
    }
}

void VornAIUnifiedSettingsModel::connectVornSage() const
{
    if (m_inputs.keyActions.connectVornSage) {
        m_inputs.keyActions.connectVornSage();
    }
}

VornLanguage VornAIUnifiedSettingsModel::language() const
{
    return m_inputs.languageOverride.value_or(VornLanguages::current());
}

std::string VornAIUnifiedSettingsModel::t(std::string_view en, std::string_view tr) const
{
    (void)m_uiState->languageRevision();
    return vornText(en, tr, language());
}

// Built anew on each call from the catalog's current document and discovered models, so a caller
// that needs the rows several times for one redraw should keep the result.
std::vector<VornUnifiedModelRowItem> VornAIUnifiedSettingsModel::allRows() const
{
    return VornUnifiedCatalogBuilder::buildRows(catalog().document(), catalog().discoveredLocalModels(), language());
}

// Three ids are compared because applyModelSelection does not store the same one for each kind of
// row: the API model id, the Ollama tag or the row id. The configured text is trimmed and its case
// ignored, since editModel stores it as typed.
bool VornAIUnifiedSettingsModel::isRowSelected(const VornUnifiedModelRowItem& row) const
{
    const std::string model = lowercased(VornAIText::trimmed(config().model));
    return model == lowercased(row.apiModelId) || model == lowercased(row.id) ||
           (row.ollamaTag && model == lowercased(*row.ollamaTag));
}

// The state is cleared before the host is called, so a host that redraws from within set finds no
// outdated question, notice or draft.
void VornAIUnifiedSettingsModel::write(const VornAIConfig& config)
{
    m_uiState->pendingEndpoint.reset();
    m_uiState->selectionNotice.reset();
    m_uiState->endpointDraft.reset();
    m_inputs.config.set(config);
}

// The tests run from the most specific row to the general one, and each of the first three writes
// and returns. Only rows that need the OpenAI-style configuration reach the address checks below.
void VornAIUnifiedSettingsModel::applyModelSelection(const VornUnifiedModelRowItem& row)
{
    const VornAIConfig current = config();
    if (row.isZarquelOnManaged) {
        write({VornAIProvider::zarquelOnCredits, creditsEndpoint(), row.apiModelId});
        return;
    }
    if (row.isLocal && VornAIText::equalsIgnoringCase(row.providerId, "ollama")) {
        // The tag is preferred as the model name; a row without one falls back to its API model
        // id.
        write({VornAIProvider::ollamaLocal, std::string(ollamaChatEndpoint), row.ollamaTag.value_or(row.apiModelId)});
        return;
    }
    // While credits are in use, a cloud row stays on the credits gateway and is stored by its row
    // id, not by the provider's own model id. Choosing a cloud row therefore never switches to the
    // user's key; selectProvider does that.
    if (!row.isLocal && current.provider == VornAIProvider::zarquelOnCredits) {
        write({VornAIProvider::zarquelOnCredits, creditsEndpoint(), row.id});
        return;
    }

    // The remaining rows send the user's own key to an address; one taken from the downloaded catalog is used
    // only on this computer, on the server already configured, or once the user accepts the new server.
    const auto provider = catalog().document().provider(row.providerId);
    std::string endpoint;
    // Records where the address came from: the built-in addresses skip the question to the user,
    // though not the policy check.
    bool fromCatalog = false;
    if (row.isLocal) {
        if (provider) {
            endpoint = VornAIEndpointTrust::catalogChatEndpoint(*provider);
            fromCatalog = true;
        } else {
            endpoint = std::string(lmStudioBaseURL) + "/chat/completions";
        }
    } else if (provider && provider->apiFormat == openAICompatibleFormat) {
        endpoint = VornAIEndpointTrust::catalogChatEndpoint(*provider);
        fromCatalog = true;
    } else {
        endpoint = std::string(VornAIProviders::openAIDefaultEndpoint);
    }
    const VornAIConfig next{VornAIProvider::openAI, endpoint, row.apiModelId};
    // A loopback address is no exception: whatever listens on that port would get the key. Only the built-in
    // local server is taken as it is.
    if (!fromCatalog || VornHttpPolicy::sameOrigin(endpoint, lmStudioBaseURL) ||
        endpoint == VornAIProviders::openAIDefaultEndpoint ||
        (current.provider == VornAIProvider::openAI && VornHttpPolicy::sameOrigin(endpoint, current.endpointURL))) {
        // A known origin is not enough; the address must also pass the HTTP policy. If it fails,
        // control falls through to the notice below and nothing is written.
        if (isAllowed(endpoint)) {
            write(next);
            return;
        }
    }
    // write has not run on this path, so an earlier choice's question or notice has to be dropped
    // here before this choice sets its own.
    m_uiState->pendingEndpoint.reset();
    m_uiState->selectionNotice.reset();
    if (!isAllowed(endpoint)) {
        m_uiState->selectionNotice =
            t("This model's server address is not secure (https is needed), so it was not selected.",
              "Bu modelin sunucu adresi güvenli değil (https gerekir); bu yüzden seçilmedi.");
        return;
    }
    // The host's configuration is still unchanged. The complete new one is kept, so that accepting
    // writes exactly what the user was asked about.
    m_uiState->pendingEndpoint = VornAIUnifiedSettingsUIState::PendingEndpoint{next, hostOf(endpoint)};
}

void VornAIUnifiedSettingsModel::acceptPendingEndpoint()
{
    // This must be a copy: write resets pendingEndpoint before it passes the configuration on, so
    // a reference into it would be left dangling.
    if (const auto pending = m_uiState->pendingEndpoint) {
        write(pending->config);
    }
}

void VornAIUnifiedSettingsModel::dismissPendingEndpoint()
{
    m_uiState->pendingEndpoint.reset();
}

// Replaces the endpoint and model with the provider's defaults, so custom values of the former
// provider are not carried over. A key already typed stays in its field; only the feedback about
// it is cleared.
void VornAIUnifiedSettingsModel::selectProvider(VornAIProvider provider)
{
    write(VornAIConfig::make(provider, VornAIProviders::defaultEndpoint(provider),
                             std::string(VornAIProviders::defaultModel(provider))));
    m_uiState->apiKeyFeedback.reset();
    m_uiState->apiKeyFeedbackIsError = false;
    switch (provider) {
    case VornAIProvider::openAI: m_uiState->selectedCategory = VornAIModelFilterCategory::cloud; break;
    case VornAIProvider::zarquelOnCredits: m_uiState->selectedCategory = VornAIModelFilterCategory::zarquelOn; break;
    case VornAIProvider::ollamaLocal:
        // With no discovered model the installed list would have nothing from the local servers to
        // show, so the wider local category is opened instead.
        m_uiState->selectedCategory = catalog().discoveredLocalModels().empty() ? VornAIModelFilterCategory::local
                                                                                : VornAIModelFilterCategory::installed;
        break;
    }
}

// Gives at most four picks in a fixed order and leaves out those without a matching row. Each pick
// copies its row, so the result may outlive the rows passed in.
std::vector<VornAIQuickPick> VornAIUnifiedSettingsModel::quickPicks(const std::vector<VornUnifiedModelRowItem>& rows) const
{
    std::vector<VornAIQuickPick> picks;
    // The last candidate also heads the next list. If the catalog has openai/gpt-5-mini but no
    // auto model, both picks stand for that same row.
    if (const auto* row = firstMatch(rows, {"zarquelon/zarquelon-auto", "zarquelon-auto", "openai/gpt-5-mini"})) {
        picks.push_back({t("Auto", "Otomatik"), t("Recommended", "Önerilen"), VornAITint::success,
                         t("Picks fast models for simple tasks and strong models for complex ones.",
                           "Basit işlerde hızlı, zor işlerde güçlü modeli sizin yerinize kendi seçer."),
                         *row});
    }
    if (const auto* row = firstMatch(rows, {"openai/gpt-5-mini", "google/gemini-2.5-flash"})) {
        picks.push_back({t("Fast & Economical", "Hızlı & Ekonomik"), t("Everyday", "Günlük"), VornAITint::accentCyan,
                         t("Great for summaries, quick answers, and everyday tasks.",
                           "Özetleme, hızlı yanıtlar ve günlük kullanım için ideal."),
                         *row});
    }
    if (const auto* row = firstMatch(rows, {"anthropic/claude-sonnet-4-5", "openai/gpt-5", "google/gemini-2.5-pro"})) {
        picks.push_back({t("Most Capable", "En Güçlü"), t("Detailed", "Detaylı"), VornAITint::accent,
                         t("Best for deep analysis, coding, and complex multi-step work.",
                           "Detaylı analiz, kodlama ve karmaşık görevler için."),
                         *row});
    }
    const VornUnifiedModelRowItem* local = nullptr;
    // A model already on this computer comes before the named suggestions; the first one in row
    // order is taken.
    for (const auto& row : rows) {
        if (row.isLocal && row.isInstalledLocally) {
            local = &row;
            break;
        }
    }
    if (!local) {
        local = firstMatch(rows, {"ollama/qwen3:8b", "ollama/llama3.2", "ollama/gemma3:12b"});
    }
    if (local) {
        // The fallback may name a model that is not installed, so the badge and text depend on the
        // row found and not on which search found it.
        if (local->isInstalledLocally) {
            picks.push_back({t("Free (Local)", "Ücretsiz (Yerel)"), t("Ready on this PC", "Bu PC'de hazır"),
                             VornAITint::success,
                             t("Runs right on your computer with zero credits.",
                               "Kredi harcamadan doğrudan bilgisayarınızda çalışır."),
                             *local});
        } else {
            picks.push_back({t("Free (Local)", "Ücretsiz (Yerel)"), t("Offline", "Çevrimdışı"), VornAITint::success,
                             t("Runs free on your computer when Ollama is open.",
                               "Ollama kuruluysa kredi harcamadan bilgisayarınızda ücretsiz çalışır."),
                             *local});
        }
    }
    return picks;
}

// The first selected row gives the name. A model the catalog does not know is shown as configured,
// and an empty one gets the default label.
std::string VornAIUnifiedSettingsModel::activeLabel(const std::vector<VornUnifiedModelRowItem>& rows) const
{
    for (const auto& row : rows) {
        if (isRowSelected(row)) {
            return row.displayName;
        }
    }
    const std::string model = config().model;
    return model.empty() ? std::string(defaultActiveLabel) : model;
}

std::string VornAIUnifiedSettingsModel::allModelsTitle(std::size_t rowCount) const
{
    const std::string n = VornPlainText::decimal(rowCount);
    return t("Browse & search all models (" + n + " models)", "Tüm modelleri gör ve ara (" + n + " model)");
}

// Applies the chosen category and the search text together and keeps the order of the rows.
std::vector<VornUnifiedModelRowItem>
VornAIUnifiedSettingsModel::visibleRows(const std::vector<VornUnifiedModelRowItem>& rows) const
{
    std::vector<VornUnifiedModelRowItem> visible;
    for (const auto& row : rows) {
        if (row.matches(m_uiState->selectedCategory, m_uiState->searchQuery)) {
            visible.push_back(row);
        }
    }
    return visible;
}

// Local rows and the auto router are decided before the price is looked at, so any pricing they
// carry has no effect on the label.
std::string VornAIUnifiedSettingsModel::priceLabel(const VornUnifiedModelRowItem& row, VornLanguage language)
{
    if (row.isLocal) {
        return vornText("Free · Local", "Ücretsiz · Yerel", language);
    }
    if (row.isManagedAutoRouter) {
        return vornText("Smart · Economical", "Akıllı · Ekonomik", language);
    }
    if (!row.pricing) {
        return vornText("Credits / API", "Kredi / Anahtar", language);
    }
    const auto input = row.pricing->inputPer1M;
    const auto output = row.pricing->outputPer1M;
    // A missing price counts like zero here, but one price above zero is enough to rule out
    // "Free".
    if ((!input || *input == 0) && (!output || *output == 0)) {
        return vornText("Free", "Ücretsiz", language);
    }
    if (!input || *input <= veryEconomicalUpTo) {
        return vornText("Very Economical", "Çok Ekonomik", language);
    }
    // From here the input price alone sets the tier: 1.25 is still Economical, 3.0 is Standard and
    // 4.5 is Premium.
    if (*input <= economicalUpTo) {
        return vornText("Economical", "Ekonomik", language);
    }
    if (*input <= standardUpTo) {
        return vornText("Standard", "Standart", language);
    }
    return vornText("Premium", "Üst Düzey", language);
}

VornAITint VornAIUnifiedSettingsModel::priceTint(const VornUnifiedModelRowItem& row)
{
    return row.isLocal ? VornAITint::success : VornAITint::textSecondary;
}

// The memory need takes precedence over the file size. A missing, zero or negative need falls
// through to the size, and without a usable size there is no chip.
std::optional<VornAIChip> VornAIUnifiedSettingsModel::memoryChip(const VornUnifiedModelRowItem& row)
{
    if (row.minRamGb && *row.minRamGb > 0) {
        // Rounds to whole gigabytes, so 7.5 shows as "8+ GB RAM". Infinity passes the test above
        // and stays infinite, so it is caught before the integer cast, which would be undefined
        // for it.
        const double rounded = std::round(*row.minRamGb);
        // Beyond any real machine: shown as the largest count rather than an overflowed one.
        const std::string count = std::isfinite(rounded) && rounded < 1e15
                                      ? VornPlainText::decimal(static_cast<std::int64_t>(rounded))
                                      : std::string("999999999999999");
        VornAITint tint = VornAITint::textSecondary;
        switch (row.ramFit) {
        case VornAIRamFit::comfortable: tint = VornAITint::success; break;
        case VornAIRamFit::tight: tint = VornAITint::warning; break;
        case VornAIRamFit::exceeds: tint = VornAITint::danger; break;
        case VornAIRamFit::cloud: tint = VornAITint::textSecondary; break;
        }
        return VornAIChip{count + "+ GB RAM", tint};
    }
    if (row.localSizeBytes && *row.localSizeBytes >= 1) {
        return VornAIChip{VornCreditsUIFormatter::formatBytes(*row.localSizeBytes), VornAITint::success};
    }
    return std::nullopt;
}

std::optional<VornAIChip> VornAIUnifiedSettingsModel::capabilityChip(const VornUnifiedModelRowItem& row,
                                                                     VornLanguage language)
{
    // The pair is tested first; otherwise the vision test alone would match and hide the reasoning
    // ability.
    if (row.supportsVision && row.supportsReasoning) {
        return VornAIChip{vornText("Vision & Deep Thinking", "Görsel & Derin Düşünme", language), VornAITint::accent};
    }
    if (row.supportsVision) {
        return VornAIChip{vornText("Vision", "Görsel", language), VornAITint::textSecondary};
    }
    if (row.supportsReasoning) {
        return VornAIChip{vornText("Deep Thinking", "Derin Düşünme", language), VornAITint::accent};
    }
    return std::nullopt;
}

bool VornAIUnifiedSettingsModel::canSaveKey() const
{
    return m_uiState->hasAPIKey();
}

// Does not touch hasSavedAPIKey. The host has to call setHasSavedAPIKey before the placeholder and
// the Clear button reflect a new key; the same holds for clearKey.
void VornAIUnifiedSettingsModel::saveKey()
{
    const VornSecureBuffer key = VornAIText::trimmedSecret(m_uiState->apiKeyInput.view());
    // A field of white space alone never reaches the host, and earlier feedback stays as it was.
    if (key.empty()) {
        return;
    }
    const bool stored = m_inputs.keyActions.save(key);
    if (stored) {
        // Wiped only after the host reports success.
        m_uiState->apiKeyInput.wipe();
        m_uiState->apiKeyFeedback = t("API key saved.", "API anahtarı kaydedildi.");
    } else {
        // The typed key stays in the field so the user can try again.
        m_uiState->apiKeyFeedback = t("The API key could not be saved in the system keyring.",
                                      "API anahtarı sistem anahtarlığına kaydedilemedi.");
    }
    m_uiState->apiKeyFeedbackIsError = !stored;
}

void VornAIUnifiedSettingsModel::clearKey()
{
    if (!m_inputs.keyActions.clear) {
        return;
    }
    const bool removed = m_inputs.keyActions.clear();
    // Unlike in saveKey, the typed key is wiped even when the host reports a failure.
    m_uiState->apiKeyInput.wipe();
    m_uiState->apiKeyFeedback = removed ? t("API key removed.", "API anahtarı silindi.")
                                        : t("The API key could not be removed from the system keyring.",
                                            "API anahtarı sistem anahtarlığından silinemedi.");
    m_uiState->apiKeyFeedbackIsError = !removed;
}

std::string VornAIUnifiedSettingsModel::keyPlaceholder() const
{
    if (m_inputs.hasSavedAPIKey) {
        return t("Saved in the system keyring — enter a new key to replace…",
                 "Sistem anahtarlığında kayıtlı — değiştirmek için yeni anahtar girin…");
    }
    return "sk-…";
}

// This and modelPlaceholder follow the configured provider, so they change after selectProvider.
std::string VornAIUnifiedSettingsModel::endpointPlaceholder() const
{
    return VornAIProviders::defaultEndpoint(config().provider);
}

std::string VornAIUnifiedSettingsModel::modelPlaceholder() const
{
    return std::string(VornAIProviders::defaultModel(config().provider));
}

bool VornAIUnifiedSettingsModel::editEndpoint(const std::string& text)
{
    // Empty text skips the policy check, so the field can be cleared. Refused text goes only to
    // the draft, and the configuration keeps its last accepted endpoint.
    if (!text.empty() && !isAllowed(text)) {
        m_uiState->endpointDraft = text;
        return false;
    }
    VornAIConfig next = config();
    next.endpointURL = text;
    // Going through write also drops the old draft and any server still waiting for consent.
    write(next);
    return true;
}

void VornAIUnifiedSettingsModel::editModel(const std::string& text)
{
    VornAIConfig next = config();
    next.model = text;
    // Calls the binding directly instead of write, so editing the model name does not discard a
    // refused endpoint draft or a pending server.
    m_inputs.config.set(next);
}

// The first count is the caller's, the second is the number of discovered models, as in "120
// models · 3 local installed" after the version.
std::string VornAIUnifiedSettingsModel::catalogLine(std::size_t rowCount) const
{
    return catalog().document().catalogVersion + " · " + VornPlainText::decimal(rowCount) + " " +
           t("models", "model") + " · " + VornPlainText::decimal(catalog().discoveredLocalModels().size()) + " " +
           t("local installed", "yerel yüklü");
}

VornCreditsCardSnapshot VornAIUnifiedSettingsModel::creditsSnapshot() const
{
    return m_inputs.credits ? m_inputs.credits->snapshot() : VornCreditsCardSnapshot{};
}

std::string VornAIUnifiedSettingsModel::creditsAmountText(const VornCreditsCardSnapshot& snapshot) const
{
    (void)m_uiState->languageRevision();
    // The unit is raised to at least 1, so a zero or negative one cannot cause a division by zero.
    // With a unit of 10,000, 2,500,000 available micros come to 250 credits.
    const double unit = static_cast<double>(std::max<std::int64_t>(snapshot.creditUnitMicros, 1));
    return VornCreditsWalletText::creditsWithUnit(static_cast<double>(snapshot.availableMicros) / unit, language());
}

std::string VornAIUnifiedSettingsModel::dollarsText(std::int64_t availableMicros)
{
    return VornCreditsWalletText::dollarsText(availableMicros);
}

void VornAIUnifiedSettingsModel::onAppear()
{
    if (m_inputs.credits) {
        m_inputs.credits->refreshIfStale(300);
    }
    // Not forced, but with local discovery, so models added to a local server can show up when the
    // card opens.
    catalog().refresh(false, true);
}
