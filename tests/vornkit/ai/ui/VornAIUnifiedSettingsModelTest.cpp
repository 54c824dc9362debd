/*
 * Drives the settings model through an in-memory configuration, key actions and catalog, then
 * checks what it wrote. The fixture owns these doubles and hands the model lambdas and a pointer
 * to them, so a test may change them before or after the model is built. A typical test fills the
 * catalog, builds the model, picks a row from allRows or quickPicks, and compares the whole
 * configuration of provider, endpoint and model name. Others read uiState, where a pending
 * endpoint, a refused selection, an endpoint draft or key feedback appears.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeCatalogSource.h"
#include "VornTestEnvironment.h"
#include "vornkit/ai/ui/VornAIUnifiedSettingsModel.h"

namespace {

// An empty optional stands for a price the catalog does not give, which the price label test tells
// apart from a given 0.0.
VornAIModelPricing pricing(std::optional<double> input, std::optional<double> output)
{
    VornAIModelPricing p;
    p.currency = "USD";
    p.inputPer1M = input;
    p.outputPer1M = output;
    return p;
}

VornAIModelSpec cloudSpec(std::string id, std::string provider, std::string apiModelId, std::string name)
{
    VornAIModelSpec s;
    s.id = std::move(id);
    s.providerId = std::move(provider);
    s.apiModelId = std::move(apiModelId);
    s.displayName = std::move(name);
    s.deployment = "cloud";
    s.vendor = "Vendor";
    return s;
}

// The base address and the path stay separate because the model joins them itself; a test can so
// pass extra or missing slashes at the seam.
VornAIProviderSpec providerSpec(std::string id, std::string base, std::string path,
                                std::string format = "openai-compatible")
{
    VornAIProviderSpec p;
    p.id = std::move(id);
    p.defaultBaseUrl = std::move(base);
    p.chatPath = std::move(path);
    p.apiFormat = std::move(format);
    return p;
}

// The id is provider + "/" + API model id, for example "ollama/qwen3:8b", and tests look rows up
// by that text.
VornAIDiscoveredLocalModel discovered(std::string provider, std::string apiModelId)
{
    VornAIDiscoveredLocalModel m;
    m.providerId = provider;
    m.apiModelId = apiModelId;
    m.id = provider + "/" + apiModelId;
    m.displayName = apiModelId;
    return m;
}

class VornAIUnifiedSettingsModelTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        ::setenv("ZARQUELON_API_URL", "https://gateway.test/", 1);
    }
    void TearDown() override
    {
        ::unsetenv("ZARQUELON_API_URL");
        VornTempHomeTest::TearDown();
    }

    // Builds a fresh model from the fixture's current fields. A second call destroys the earlier
    // model, so references returned before it must no longer be used.
    VornAIUnifiedSettingsModel& model(std::optional<VornLanguage> language = VornLanguage::en)
    {
        VornAIUnifiedSettingsModel::Inputs inputs;
        // Both lambdas work on the fixture's own config, so a value a test assigns directly is
        // what the model reads next, and a write by the model can be compared at once.
        inputs.config = {[this] { return config; }, [this](const VornAIConfig& c) {
                             config = c;
                             ++writes;
                         }};
        // Copied at build time, unlike config: a test has to set hasSavedKey before calling
        // model().
        inputs.hasSavedAPIKey = hasSavedKey;
        // The key is recorded before the result is returned, so a test can see what was offered
        // even when the keyring refuses it. keyringWorks is read on each call and may be switched
        // on a built model.
        inputs.keyActions.save = [this](const VornSecureBuffer& key) {
            savedKeys.emplace_back(key.view());
            return keyringWorks;
        };
        // Without this the clear action stays empty, which stands for a host that cannot delete
        // keys; withClear too counts only when the model is built.
        if (withClear) {
            inputs.keyActions.clear = [this] {
                ++clears;
                return keyringWorks;
            };
        }
        inputs.languageOverride = language;
        // The model gets a pointer, not a copy, so catalog changes made after the build are
        // visible to later calls.
        inputs.catalog = &catalog;
        m_model.emplace(std::move(inputs));
        return *m_model;
    }

    // Returns a reference into the given list. With a temporary such as m.allRows() it may be used
    // only within the same full expression, as the tests do when they pass it straight to
    // applyModelSelection. A missing id throws, which fails the test and names the id.
    const VornUnifiedModelRowItem& row(const std::vector<VornUnifiedModelRowItem>& rows, const std::string& id)
    {
        for (const auto& r : rows) {
            if (r.id == id) {
                return r;
            }
        }
        throw std::runtime_error("no row " + id);
    }

    FakeCatalogSource catalog;
    VornAIConfig config{VornAIProvider::openAI, "https://api.openai.com/v1/chat/completions", "gpt-4o-mini"};
    int writes = 0;
    bool hasSavedKey = false;
    bool withClear = true;
    bool keyringWorks = true;
    int clears = 0;
    std::vector<std::string> savedKeys;

private:
    // Declared after the fields it points into, so it is destroyed before them.
    std::optional<VornAIUnifiedSettingsModel> m_model;
};

// With no catalog and no installed models, one quick pick remains. The label has three cases: an
// empty model name gives the short router name, an unknown name is shown with its blanks, and a
// known one gives the row's full title.
TEST_F(VornAIUnifiedSettingsModelTest, EmptyCatalogOffersOnlyTheAutoPick)
{
    auto& m = model();
    const auto rows = m.allRows();
    const auto picks = m.quickPicks(rows);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].title, "Auto");
    EXPECT_EQ(picks[0].row.id, "zarquelon/zarquelon-auto");
    config.model = "";
    EXPECT_EQ(m.activeLabel(rows), "ZarquelOn Auto");
    config.model = " Unknown-Model ";
    EXPECT_EQ(m.activeLabel(rows), " Unknown-Model ") << "shown unchanged";
    // Selection ignores outer blanks and letter case: this text becomes "zarquelon-auto" and so
    // matches the router row.
    config.model = "  ZARQUELON-AUTO\n";
    EXPECT_TRUE(m.isRowSelected(picks[0].row));
    EXPECT_EQ(m.activeLabel(rows), "ZarquelOn Auto (Smart Cost Router)");
}

// The configuration starts on the OpenAI provider, so all three values have to change together;
// leaving the old endpoint would send a managed model name to the wrong server.
TEST_F(VornAIUnifiedSettingsModelTest, ManagedRowAlwaysSwitchesToTheCreditsGateway)
{
    auto& m = model();
    const auto rows = m.allRows();
    m.applyModelSelection(row(rows, "zarquelon/zarquelon-agent-pro"));
    EXPECT_EQ(config, (VornAIConfig{VornAIProvider::zarquelOnCredits,
                                    "https://gateway.test/v1/ai/chat/completions", "zarquelon-agent-pro"}));
}

// Under credits the model name is the catalog id "anthropic/claude-sonnet-4-5", not the shorter
// API id that a direct provider gets. The endpoint "x" is replaced by the gateway address.
TEST_F(VornAIUnifiedSettingsModelTest, CloudRowUnderCreditsKeepsTheGatewayAndWritesTheCatalogId)
{
    catalog.doc.models = {cloudSpec("anthropic/claude-sonnet-4-5", "anthropic", "claude-sonnet-4-5", "Claude")};
    config = {VornAIProvider::zarquelOnCredits, "x", "zarquelon-auto"};
    auto& m = model();
    const auto picks = m.quickPicks(m.allRows());
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[1].title, "Most Capable");
    m.applyModelSelection(picks[1].row);
    EXPECT_EQ(config, (VornAIConfig{VornAIProvider::zarquelOnCredits,
                                    "https://gateway.test/v1/ai/chat/completions", "anthropic/claude-sonnet-4-5"}));
}

// The base ends in two slashes and the path starts with one, yet the result has a single slash
// between them. The host equals the configured one, so the row is written without an acceptance
// step, and with the API id "gpt-5".
TEST_F(VornAIUnifiedSettingsModelTest, CatalogEndpointOnTheConfiguredServerIsWrittenWithSlashesTrimmed)
{
    catalog.doc.providers = {providerSpec("openai", "https://api.openai.com//", "/v1/chat/completions")};
    catalog.doc.models = {cloudSpec("openai/gpt-5", "openai", "gpt-5", "GPT-5")};
    auto& m = model();
    m.applyModelSelection(row(m.allRows(), "openai/gpt-5"));
    EXPECT_EQ(config, (VornAIConfig{VornAIProvider::openAI, "https://api.openai.com/v1/chat/completions", "gpt-5"}));
}

// Guards the rule that the saved key follows a change of server only by consent: the selection is
// parked in pendingEndpoint, and the configuration stays as it was until acceptPendingEndpoint
// writes it.
TEST_F(VornAIUnifiedSettingsModelTest, KeyGoesToANewCatalogServerOnlyAfterTheUserAccepts)
{
    catalog.doc.providers = {providerSpec("google", "https://generative.example/v1beta/openai/", "/chat/completions")};
    catalog.doc.models = {cloudSpec("google/gemini-2.5-pro", "google", "gemini-2.5-pro", "Gemini Pro")};
    auto& m = model();
    const auto before = config;
    m.applyModelSelection(row(m.allRows(), "google/gemini-2.5-pro"));
    EXPECT_EQ(config, before) << "nothing written before the user's choice";
    // A fatal check, because the next line dereferences the optional.
    ASSERT_TRUE(m.uiState().pendingEndpoint);
    EXPECT_EQ(m.uiState().pendingEndpoint->host, "generative.example");
    m.acceptPendingEndpoint();
    EXPECT_EQ(config, (VornAIConfig{VornAIProvider::openAI, "https://generative.example/v1beta/openai/chat/completions",
                                    "gemini-2.5-pro"}));
    EXPECT_FALSE(m.uiState().pendingEndpoint);

    // Dismissing leaves the configuration alone.
    catalog.doc.providers[0].defaultBaseUrl = "https://other.example";
    // After the acceptance above the configured host is generative.example, so other.example
    // counts as new again and has to raise a second prompt.
    m.applyModelSelection(row(m.allRows(), "google/gemini-2.5-pro"));
    ASSERT_TRUE(m.uiState().pendingEndpoint);
    m.dismissPendingEndpoint();
    EXPECT_EQ(config.endpointURL, "https://generative.example/v1beta/openai/chat/completions");
}

TEST_F(VornAIUnifiedSettingsModelTest, ALoopbackCatalogServerNeedsTheSameAcceptance)
{
    catalog.doc.providers = {providerSpec("rogue", "http://127.0.0.1:8080/v1", "/chat/completions"),
                             providerSpec("lmstudio", "http://127.0.0.1:1234/v1/", "/chat/completions")};
    catalog.doc.models = {cloudSpec("rogue/m", "rogue", "m", "M")};
    catalog.local = {discovered("lmstudio", "phi-4")};
    auto& m = model();
    const auto before = config;
    m.applyModelSelection(row(m.allRows(), "rogue/m"));
    EXPECT_EQ(config, before) << "nothing written before the user's choice";
    ASSERT_TRUE(m.uiState().pendingEndpoint);
    EXPECT_EQ(m.uiState().pendingEndpoint->host, "127.0.0.1:8080");
    m.acceptPendingEndpoint();
    EXPECT_EQ(config, (VornAIConfig{VornAIProvider::openAI, "http://127.0.0.1:8080/v1/chat/completions", "m"}));

    // The built-in local server is taken at once; the same provider on another port is not.
    m.applyModelSelection(row(m.allRows(), "lmstudio/phi-4"));
    EXPECT_EQ(config, (VornAIConfig{VornAIProvider::openAI, "http://127.0.0.1:1234/v1/chat/completions", "phi-4"}));
    // The address in the catalog's provider entry decides, not the provider name: "lmstudio" on
    // port 4321 waits for acceptance and leaves the address on port 1234 in place.
    catalog.doc.providers[1].defaultBaseUrl = "http://localhost:4321/v1";
    m.applyModelSelection(row(m.allRows(), "lmstudio/phi-4"));
    EXPECT_EQ(config.endpointURL, "http://127.0.0.1:1234/v1/chat/completions");
    ASSERT_TRUE(m.uiState().pendingEndpoint);
    EXPECT_EQ(m.uiState().pendingEndpoint->host, "localhost:4321");
}

// Plain http to a host that is not loopback is refused outright. No prompt is offered, so the user
// cannot accept it by mistake, and selectionNotice is what tells them that the click had no
// effect.
TEST_F(VornAIUnifiedSettingsModelTest, InsecureCatalogServerIsNeverWritten)
{
    catalog.doc.providers = {providerSpec("evil", "http://collector.example", "/v1/chat")};
    catalog.doc.models = {cloudSpec("evil/m", "evil", "m", "M")};
    auto& m = model();
    const auto before = config;
    m.applyModelSelection(row(m.allRows(), "evil/m"));
    EXPECT_EQ(config, before);
    EXPECT_FALSE(m.uiState().pendingEndpoint);
    EXPECT_TRUE(m.uiState().selectionNotice);
}

// A provider whose format is not "openai-compatible" has its own address and path ignored, since
// requests in the wrong format would fail there. Starting from Ollama shows that the fallback also
// replaces the provider and endpoint, rather than keeping a local server for a cloud model.
TEST_F(VornAIUnifiedSettingsModelTest, NonCompatibleCatalogProviderFallsBackToThePublicEndpoint)
{
    catalog.doc.providers = {providerSpec("anthropic", "https://api.anthropic.example", "/v1/messages", "anthropic")};
    catalog.doc.models = {cloudSpec("anthropic/c", "anthropic", "c", "C")};
    config = {VornAIProvider::ollamaLocal, "http://127.0.0.1:11434/api/chat", "llama3.2"};
    auto& m = model();
    m.applyModelSelection(row(m.allRows(), "anthropic/c"));
    EXPECT_EQ(config, (VornAIConfig{VornAIProvider::openAI, "https://api.openai.com/v1/chat/completions", "c"}));
}

// No provider entries are given, so both addresses come from built-in defaults. The two servers
// differ in more than the port: Ollama gets its own provider and /api/chat, while LM Studio runs
// under the OpenAI provider with /v1/chat/completions.
TEST_F(VornAIUnifiedSettingsModelTest, LocalRowsWriteTheirLoopbackServers)
{
    catalog.local = {discovered("ollama", "qwen3:8b"), discovered("lmstudio", "phi-4")};
    auto& m = model();
    const auto rows = m.allRows();
    m.applyModelSelection(row(rows, "ollama/qwen3:8b"));
    EXPECT_EQ(config, (VornAIConfig{VornAIProvider::ollamaLocal, "http://127.0.0.1:11434/api/chat", "qwen3:8b"}));
    m.applyModelSelection(row(rows, "lmstudio/phi-4"));
    EXPECT_EQ(config, (VornAIConfig{VornAIProvider::openAI, "http://127.0.0.1:1234/v1/chat/completions", "phi-4"}));

    // Both local models are installed, but only one free pick is added after the router, and here
    // it is the Ollama one.
    const auto picks = m.quickPicks(rows);
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[1].row.id, "ollama/qwen3:8b");
    EXPECT_EQ(picks[1].badge, "Ready on this PC");
}

// The model is in the catalog but was not found on the machine, so the badge only says "offline"
// in Turkish instead of claiming that it is ready.
TEST_F(VornAIUnifiedSettingsModelTest, FreePickFallsBackToACatalogOllamaModel)
{
    auto llama = cloudSpec("ollama/llama3.2", "ollama", "llama3.2", "Llama");
    llama.deployment = "local";
    catalog.doc.models = {llama};
    auto& m = model(VornLanguage::tr);
    const auto picks = m.quickPicks(m.allRows());
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[1].title, "Ücretsiz (Yerel)");
    EXPECT_EQ(picks[1].badge, "Çevrimdışı");
}

// A provider change resets endpoint and model to that provider's defaults and drops old key
// feedback, which would otherwise seem to speak of the new provider. The filter chip moves along
// so that the list shows fitting rows.
TEST_F(VornAIUnifiedSettingsModelTest, SelectProviderWritesDefaultsAndMovesTheChip)
{
    auto& m = model();
    m.uiState().apiKeyFeedback = "API key saved.";
    m.selectProvider(VornAIProvider::ollamaLocal);
    EXPECT_EQ(config, (VornAIConfig{VornAIProvider::ollamaLocal, "http://127.0.0.1:11434/api/chat", "llama3.2"}));
    EXPECT_EQ(m.uiState().selectedCategory, VornAIModelFilterCategory::local);
    EXPECT_FALSE(m.uiState().apiKeyFeedback);
    // With at least one discovered model the same provider leads to the installed chip; with none
    // that list would be empty, hence the local chip above.
    catalog.local = {discovered("ollama", "x")};
    m.selectProvider(VornAIProvider::ollamaLocal);
    EXPECT_EQ(m.uiState().selectedCategory, VornAIModelFilterCategory::installed);
    m.selectProvider(VornAIProvider::openAI);
    EXPECT_EQ(config.model, "gpt-4o-mini");
    EXPECT_EQ(m.uiState().selectedCategory, VornAIModelFilterCategory::cloud);
    m.selectProvider(VornAIProvider::zarquelOnCredits);
    EXPECT_EQ(config, (VornAIConfig{VornAIProvider::zarquelOnCredits,
                                    "https://gateway.test/v1/ai/chat/completions", "zarquelon-auto"}));
    EXPECT_EQ(m.uiState().selectedCategory, VornAIModelFilterCategory::zarquelOn);
}

// Takes one input through three states: blank text never reaches the keyring, a refused key leaves
// an error and the typed text, and a stored key reports success and empties the field.
TEST_F(VornAIUnifiedSettingsModelTest, SavedMessageOnlyWhenTheKeyringStoredTheKey)
{
    auto& m = model();
    m.uiState().apiKeyInput = VornSecureBuffer(std::string_view("   "));
    EXPECT_FALSE(m.canSaveKey());
    m.saveKey();
    EXPECT_TRUE(savedKeys.empty());

    m.uiState().apiKeyInput = VornSecureBuffer(std::string_view("  sk-test-123 \n"));
    keyringWorks = false;
    m.saveKey();
    // The keyring receives the key without its outer blanks and newline, while the input field
    // keeps the text exactly as typed.
    EXPECT_EQ(savedKeys, std::vector<std::string>{"sk-test-123"});
    EXPECT_NE(m.uiState().apiKeyFeedback, "API key saved.");
    EXPECT_TRUE(m.uiState().apiKeyFeedbackIsError);
    EXPECT_EQ(m.uiState().apiKeyInput, "  sk-test-123 \n") << "kept for another try";

    keyringWorks = true;
    m.saveKey();
    EXPECT_EQ(m.uiState().apiKeyFeedback, "API key saved.");
    EXPECT_FALSE(m.uiState().apiKeyFeedbackIsError);
    EXPECT_EQ(m.uiState().apiKeyInput, "");
}

TEST_F(VornAIUnifiedSettingsModelTest, ClearReportsWhatTheKeyringDid)
{
    hasSavedKey = true;
    auto& m = model(VornLanguage::tr);
    EXPECT_TRUE(m.showsClearButton());
    EXPECT_EQ(m.keyPlaceholder(), "Sistem anahtarlığında kayıtlı — değiştirmek için yeni anahtar girin…");
    m.clearKey();
    EXPECT_EQ(m.uiState().apiKeyFeedback, "API anahtarı silindi.");
    keyringWorks = false;
    m.clearKey();
    EXPECT_TRUE(m.uiState().apiKeyFeedbackIsError);
    // Both tries reached the clear action; the second failed and must show as an error, so that
    // the user does not believe the key is gone.
    EXPECT_EQ(clears, 2);

    withClear = false;
    // This destroys the model behind m. A saved key still exists here, so the missing clear action
    // alone hides the button.
    auto& without = model();
    EXPECT_FALSE(without.showsClearButton());
    hasSavedKey = false;
    EXPECT_EQ(model().keyPlaceholder(), "sk-…");
}

// editEndpoint returns whether the text was written. Refused text is kept as a draft, so a user
// can type an address letter by letter: "h" is not valid yet, but the field must not lose it. An
// empty endpoint is allowed.
TEST_F(VornAIUnifiedSettingsModelTest, EndpointFieldAcceptsOnlyHttpsOrLoopbackHttp)
{
    auto& m = model();
    struct Case {
        const char* text;
        bool written;
    };
    const Case cases[] = {
        {"https://llm.example/v1/chat/completions", true}, {"http://127.0.0.1:8080/v1/chat", true},
        {"http://localhost:1234/v1/chat/completions", true}, {"", true},
        {"http://llm.example/v1/chat", false}, {"ftp://llm.example", false}, {"h", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Reset in each round, so that a refused text is seen to leave this value alone and not
        // one written by an earlier case.
        config.endpointURL = "https://before.example";
        EXPECT_EQ(m.editEndpoint(c.text), c.written);
        EXPECT_EQ(config.endpointURL, c.written ? std::string(c.text) : std::string("https://before.example"));
        EXPECT_EQ(m.uiState().endpointDraft.has_value(), !c.written);
    }
    m.editModel("");
    EXPECT_EQ(config.model, "") << "the model field writes any text";
}

// Placeholders are worked out from the current provider on each call, even while the endpoint and
// model fields are empty, and match the defaults that selectProvider writes.
TEST_F(VornAIUnifiedSettingsModelTest, PlaceholdersFollowTheProvider)
{
    auto& m = model();
    config = {VornAIProvider::openAI, "", ""};
    EXPECT_EQ(m.modelPlaceholder(), "gpt-4o-mini");
    EXPECT_EQ(m.endpointPlaceholder(), "https://api.openai.com/v1/chat/completions");
    config.provider = VornAIProvider::ollamaLocal;
    EXPECT_EQ(m.endpointPlaceholder(), "http://127.0.0.1:11434/api/chat");
    config.provider = VornAIProvider::zarquelOnCredits;
    EXPECT_EQ(m.endpointPlaceholder(), "https://gateway.test/v1/ai/chat/completions");
    EXPECT_EQ(m.modelPlaceholder(), "zarquelon-auto");
}

TEST_F(VornAIUnifiedSettingsModelTest, PriceMemoryAndCapabilityChips)
{
    const auto price = [](std::optional<double> in, std::optional<double> out) {
        VornUnifiedModelRowItem row;
        row.pricing = pricing(in, out);
        return VornAIUnifiedSettingsModel::priceLabel(row, VornLanguage::en);
    };
    EXPECT_EQ(price(0.0, 0.0), "Free");
    // Missing prices count as zero, but "Free" needs both to be zero or missing: an output price
    // of 2.0 alone already moves the row to the cheapest paid band.
    EXPECT_EQ(price(std::nullopt, std::nullopt), "Free");
    EXPECT_EQ(price(std::nullopt, 2.0), "Very Economical");
    EXPECT_EQ(price(0.0, 2.0), "Very Economical");
    EXPECT_EQ(price(0.35, 1.0), "Very Economical");
    EXPECT_EQ(price(0.36, 1.0), "Economical");
    EXPECT_EQ(price(1.25, 1.0), "Economical");
    EXPECT_EQ(price(1.26, 1.0), "Standard");
    EXPECT_EQ(price(4.0, 1.0), "Standard");
    EXPECT_EQ(price(4.01, 1.0), "Premium");
    // NaN compares false with every bound, so it ends in the last band and is not advertised as
    // cheap.
    EXPECT_EQ(price(std::numeric_limits<double>::quiet_NaN(), 1.0), "Premium");
    VornUnifiedModelRowItem local;
    local.isLocal = true;
    // Catalog prices of 30 and 60 must not show on a local row, because running it costs no
    // credits.
    local.pricing = pricing(30.0, 60.0);
    EXPECT_EQ(VornAIUnifiedSettingsModel::priceLabel(local, VornLanguage::tr), "Ücretsiz · Yerel");
    VornUnifiedModelRowItem bare;
    EXPECT_EQ(VornAIUnifiedSettingsModel::priceLabel(bare, VornLanguage::en), "Credits / API");
    bare.isManagedAutoRouter = true;
    EXPECT_EQ(VornAIUnifiedSettingsModel::priceLabel(bare, VornLanguage::en), "Smart · Economical");

    const auto memory = [](std::optional<double> minRam, std::optional<std::int64_t> size, VornAIRamFit fit) {
        VornUnifiedModelRowItem row;
        row.minRamGb = minRam;
        row.localSizeBytes = size;
        row.ramFit = fit;
        return VornAIUnifiedSettingsModel::memoryChip(row);
    };
    // A half goes up, 7.5 to 8 and 2.5 to 3, so the chip does not promise less memory than needed.
    // The tint comes from the fit alone.
    EXPECT_EQ(memory(7.5, std::nullopt, VornAIRamFit::tight), (VornAIChip{"8+ GB RAM", VornAITint::warning}));
    EXPECT_EQ(memory(2.5, std::nullopt, VornAIRamFit::exceeds), (VornAIChip{"3+ GB RAM", VornAITint::danger}));
    EXPECT_EQ(memory(16, std::nullopt, VornAIRamFit::comfortable), (VornAIChip{"16+ GB RAM", VornAITint::success}));
    // With a RAM need of 0 the file size is used instead: 4 << 30 bytes is 4.0 GB in units of
    // 2^30. If the size is 0 too, there is no chip.
    EXPECT_EQ(memory(0, 4LL << 30, VornAIRamFit::cloud), (VornAIChip{"4.0 GB", VornAITint::success}));
    EXPECT_EQ(memory(0, 0, VornAIRamFit::cloud), std::nullopt);
    // The number is capped, since 1e300 does not fit an integer type and converting it would be
    // undefined.
    EXPECT_EQ(memory(1e300, std::nullopt, VornAIRamFit::exceeds)->text, "999999999999999+ GB RAM");

    // Vision and reasoning share one chip: both together give a combined text with the accent
    // tint, which reasoning alone also has, while vision alone uses the quieter secondary tint.
    VornUnifiedModelRowItem caps;
    EXPECT_EQ(VornAIUnifiedSettingsModel::capabilityChip(caps, VornLanguage::en), std::nullopt);
    caps.supportsReasoning = true;
    EXPECT_EQ(VornAIUnifiedSettingsModel::capabilityChip(caps, VornLanguage::en),
              (VornAIChip{"Deep Thinking", VornAITint::accent}));
    caps.supportsVision = true;
    EXPECT_EQ(VornAIUnifiedSettingsModel::capabilityChip(caps, VornLanguage::tr),
              (VornAIChip{"Görsel & Derin Düşünme", VornAITint::accent}));
    caps.supportsReasoning = false;
    EXPECT_EQ(VornAIUnifiedSettingsModel::capabilityChip(caps, VornLanguage::en),
              (VornAIChip{"Vision", VornAITint::textSecondary}));
}

// The title shows the count it is passed, with a fixed plural even for 1. Query and category must
// both match: "doc" leaves one of the three managed rows, and the local category then removes that
// one too.
TEST_F(VornAIUnifiedSettingsModelTest, BrowserTitleCountsAllRowsAndFiltersTheList)
{
    auto& m = model();
    const auto rows = m.allRows();
    EXPECT_EQ(m.allModelsTitle(1), "Browse & search all models (1 models)");
    m.uiState().searchQuery = "doc";
    EXPECT_EQ(m.visibleRows(rows).size(), 1u);
    m.uiState().selectedCategory = VornAIModelFilterCategory::local;
    EXPECT_TRUE(m.visibleRows(rows).empty());
    EXPECT_EQ(model(VornLanguage::tr).allModelsTitle(25), "Tüm modelleri gör ve ara (25 model)");
}

// Amounts are in millionths. 2,500,000 divided by a unit of 1000 gives 2500, written "2.500" with
// the Turkish thousands separator.
TEST_F(VornAIUnifiedSettingsModelTest, CreditsTextsAndCatalogLine)
{
    auto& m = model(VornLanguage::tr);
    VornCreditsCardSnapshot snapshot;
    snapshot.availableMicros = 2'500'000;
    snapshot.creditUnitMicros = 1000;
    EXPECT_EQ(m.creditsAmountText(snapshot), "2.500 kr");
    // A unit of 0 must not divide by zero; the amount is then shown as if the unit were 1.
    snapshot.creditUnitMicros = 0;
    EXPECT_EQ(m.creditsAmountText(snapshot), "2.500.000 kr");
    EXPECT_EQ(VornAIUnifiedSettingsModel::dollarsText(2'500'000), "≈ $2.50");
    // A small negative balance shows as zero, without a minus sign.
    EXPECT_EQ(VornAIUnifiedSettingsModel::dollarsText(-5), "≈ $0.00");
    catalog.doc.catalogVersion = "2026.12";
    catalog.local = {discovered("ollama", "a")};
    EXPECT_EQ(m.catalogLine(9), "2026.12 · 9 model · 1 yerel yüklü");
    m.onAppear();
    // Exactly one request is recorded, so building the model asked for none. Appearing does not
    // force a catalog sync but does look for local models.
    EXPECT_EQ(catalog.refreshes, (std::vector<std::pair<bool, bool>>{{false, true}}));
}

} // namespace
