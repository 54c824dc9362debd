/*
 * Checks how buildRows merges three sources into one sorted list: the fixed managed rows, the
 * catalog document and the models discovered on local servers. Each test feeds a small document or
 * discovery list and inspects the rows' order, identity and merged fields. The three managed rows
 * come first in these lists, so the rows under test usually start at index 3 and the expected
 * sizes include those three. The last tests cover the category and query filter on finished rows
 * and the category names.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vornkit/ai/ui/VornUnifiedCatalogBuilder.h"

namespace {

VornAIModelPricing rowPricing(std::optional<double> input, std::optional<double> output)
{
    VornAIModelPricing p;
    p.currency = "USD";
    p.inputPer1M = input;
    p.outputPer1M = output;
    return p;
}

using VornUnifiedCatalogBuilder::buildRows;

// Gigabytes of memory assumed wherever the RAM fit is not the subject; the fit test passes its own
// values.
constexpr double hostRam = 16.0;

// Fills family, vendor, context window and summary with fixed values, so that a test can tell a
// field taken from the catalog from a row's default. The summary holds the Turkish text first,
// then the English one.
VornAIModelSpec spec(std::string id, std::string provider, std::string apiModelId, std::string name,
                     std::string deployment = "cloud", std::int64_t sortOrder = 0)
{
    VornAIModelSpec s;
    s.id = std::move(id);
    s.providerId = std::move(provider);
    s.apiModelId = std::move(apiModelId);
    s.displayName = std::move(name);
    s.deployment = std::move(deployment);
    s.sortOrder = sortOrder;
    s.family = "fam";
    s.vendor = "Vendor";
    s.contextWindow = 32000;
    s.summary = {"Türkçe özet", "English summary"};
    return s;
}

// catalogMatch stays unset, so the builder has to compare names itself unless a test assigns a
// match.
VornAIDiscoveredLocalModel discoveredModel(std::string provider, std::string apiModelId,
                                      std::optional<std::int64_t> size = std::nullopt)
{
    VornAIDiscoveredLocalModel m;
    m.providerId = provider;
    m.apiModelId = apiModelId;
    m.id = provider + "/" + apiModelId;
    m.displayName = apiModelId;
    m.sizeBytes = size;
    return m;
}

// Keeps the row order, so comparing the result checks sorting as well as membership.
std::vector<std::string> ids(const std::vector<VornUnifiedModelRowItem>& rows)
{
    std::vector<std::string> out;
    for (const auto& row : rows) {
        out.push_back(row.id);
    }
    return out;
}

// A missing id records a failure but lets the test go on with an empty row. That row is static
// because the function returns a reference. Otherwise the reference points into the given list and
// must not outlive it.
const VornUnifiedModelRowItem& rowWithId(const std::vector<VornUnifiedModelRowItem>& rows, const std::string& id)
{
    for (const auto& row : rows) {
        if (row.id == id) {
            return row;
        }
    }
    ADD_FAILURE() << "no row " << id;
    static const VornUnifiedModelRowItem none;
    return none;
}

TEST(VornUnifiedCatalogBuilderTest, EmptyCatalogGivesTheThreeManagedRows)
{
    const auto rows = buildRows({}, {}, VornLanguage::en, hostRam);
    // Fatal on a mismatch: the loop below indexes expected by row number, and a fourth row would
    // read past its end.
    ASSERT_EQ(ids(rows), (std::vector<std::string>{"zarquelon/zarquelon-auto", "zarquelon/zarquelon-agent-pro",
                                                   "zarquelon/zarquelon-doc-fast"}));
    struct Expected {
        std::int64_t ctx;
        bool vision;
        bool reasoning;
    };
    const Expected expected[] = {{200000, true, true}, {200000, true, true}, {128000, true, false}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(rows[i].contextWindow, expected[i].ctx);
        EXPECT_EQ(rows[i].supportsVision, expected[i].vision);
        EXPECT_EQ(rows[i].supportsReasoning, expected[i].reasoning);
        EXPECT_TRUE(rows[i].supportsTools);
        EXPECT_EQ(rows[i].ramFit, VornAIRamFit::cloud);
        EXPECT_FALSE(rows[i].pricing);
        EXPECT_TRUE(rows[i].isZarquelOnManaged);
        EXPECT_EQ(rows[i].isManagedAutoRouter, i == 0);
        // The managed rows take priorities 0, 1 and 2, ahead of the installed models, which start
        // at 10.
        EXPECT_EQ(rows[i].sortPriority, static_cast<std::int64_t>(i));
        EXPECT_EQ(rows[i].providerId, "zarquelon");
    }
    EXPECT_EQ(rows[0].displayName, "ZarquelOn Auto (Smart Cost Router)");
    const auto turkish = buildRows({}, {}, VornLanguage::tr, hostRam);
    EXPECT_EQ(turkish[0].displayName, "ZarquelOn Auto (Akıllı Maliyet Yönlendirici)");
    EXPECT_EQ(turkish[1].displayName, "ZarquelOn Agent Pro");
    EXPECT_EQ(turkish[2].summaryText,
              "Özetleme, çeviri, e-posta taslakları ve belge iş akışları için çok hızlı ve ekonomik yönetilen model.");
}

// A catalog entry can override a managed row's context window, capabilities and price. The router
// is the exception for price: it chooses among models, so one fixed price would mislead.
TEST(VornUnifiedCatalogBuilderTest, CatalogEntriesRefineManagedRowsButNeverPriceTheRouter)
{
    VornAIModelCatalogDocument document;
    auto fast = spec("other/doc", "zarquelon", "doc-fast-v2", "Doc");
    // Neither the id nor the API id of this entry fits the managed row; only the alias does, and
    // it is compared without regard to case.
    fast.aliases = {"ZARQUELON-DOC-FAST"};
    fast.contextWindow = 64000;
    fast.capabilities.vision = false;
    fast.capabilities.toolCalling = false;
    fast.pricing = rowPricing(0.1, 0.4);
    auto router = spec("zarquelon/zarquelon-auto", "zarquelon", "zarquelon-auto", "Auto");
    router.contextWindow = 1000;
    router.capabilities.reasoning = false;
    router.pricing = rowPricing(1.0, 2.0);
    document.models = {fast, router};

    const auto rows = buildRows(document, {}, VornLanguage::en, hostRam);
    const auto& doc = rowWithId(rows, "zarquelon/zarquelon-doc-fast");
    EXPECT_EQ(doc.contextWindow, 64000);
    EXPECT_FALSE(doc.supportsVision);
    EXPECT_FALSE(doc.supportsTools);
    EXPECT_EQ(doc.pricing, fast.pricing);
    const auto& autoRow = rowWithId(rows, "zarquelon/zarquelon-auto");
    EXPECT_EQ(autoRow.contextWindow, 1000);
    EXPECT_FALSE(autoRow.supportsReasoning);
    EXPECT_FALSE(autoRow.pricing);
    // The router entry is the managed row itself; the other managed-provider entry keeps its own row.
    EXPECT_EQ(ids(rows).size(), 4u);
    EXPECT_TRUE(rowWithId(rows, "other/doc").isZarquelOnManaged);
}

// The provider is recognised in any letter case. "x/pro" repeats the API id of a managed row and
// is dropped although its own id differs; "x/other" has a new API id and becomes a fourth row.
TEST(VornUnifiedCatalogBuilderTest, ManagedProviderEntriesAreDedupedByApiModelId)
{
    VornAIModelCatalogDocument document;
    document.models = {spec("x/pro", "ZarquelOn", "zarquelon-agent-pro", "Pro copy"),
                       spec("x/other", "ZARQUELON", "zarquelon-other", "Other managed")};
    const auto rows = buildRows(document, {}, VornLanguage::en, hostRam);
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"zarquelon/zarquelon-auto", "zarquelon/zarquelon-agent-pro",
                                                   "zarquelon/zarquelon-doc-fast", "x/other"}));
    EXPECT_TRUE(rows[3].isZarquelOnManaged);
}

// Two entries are the same model when provider and API id agree apart from case, whatever their
// ids say. The first in document order wins, giving three managed rows plus one.
TEST(VornUnifiedCatalogBuilderTest, DuplicateCatalogEntriesKeepTheFirst)
{
    VornAIModelCatalogDocument document;
    document.models = {spec("a/one", "OpenAI", "GPT-X", "First"), spec("a/two", "openai", "gpt-x", "Second")};
    const auto rows = buildRows(document, {}, VornLanguage::en, hostRam);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].displayName, "First");
}

// The discovered name "qwen3:8b-custom" differs from the catalog's, so catalogMatch is what links
// the two. The catalog row then keeps its id and takes the file size from the discovered model.
TEST(VornUnifiedCatalogBuilderTest, MatchedLocalModelMarksTheCatalogRowInstalled)
{
    VornAIModelCatalogDocument document;
    auto qwen = spec("ollama/qwen3:8b", "ollama", "qwen3:8b", "Qwen 3", "local", 5);
    qwen.localSpecs = VornAILocalModelSpecs{};
    qwen.localSpecs->minRamGb = 8;
    qwen.localSpecs->ollamaTag = "qwen3:8b";
    document.models = {qwen};
    auto found = discoveredModel("ollama", "qwen3:8b-custom", 5'000'000'000);
    found.catalogMatch = qwen;

    const auto rows = buildRows(document, {found}, VornLanguage::en, hostRam);
    ASSERT_EQ(rows.size(), 4u) << "no separate local row";
    const auto& row = rows[3];
    EXPECT_EQ(row.id, "ollama/qwen3:8b");
    EXPECT_TRUE(row.isInstalledLocally);
    EXPECT_TRUE(row.isLocal);
    // Installed catalog rows sort from 20 on: 20 plus the entry's sort order of 5.
    EXPECT_EQ(row.sortPriority, 25);
    EXPECT_EQ(row.localSizeBytes, 5'000'000'000);
    EXPECT_EQ(row.minRamGb, 8.0);
    EXPECT_EQ(row.ollamaTag, "qwen3:8b");
    EXPECT_EQ(row.tags.front(), "fam");
}

// Without a match, provider and API id are compared ignoring case, and the discovered row takes
// the place of the catalog row.
TEST(VornUnifiedCatalogBuilderTest, UnmatchedLocalModelReplacesTheSameCatalogModel)
{
    VornAIModelCatalogDocument document;
    document.models = {spec("ollama/llama", "Ollama", "Llama3.2", "Llama catalog", "local")};
    const auto rows = buildRows(document, {discoveredModel("ollama", "llama3.2", 2048)}, VornLanguage::en, hostRam);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].id, "ollama/llama3.2");
    EXPECT_EQ(rows[3].sortPriority, 10);
    // The replaced entry had a window of 32000, but nothing of it is carried over, and a
    // discovered model does not state its own.
    EXPECT_EQ(rows[3].contextWindow, 0);
}

// The API id "gemma-3-12b" does not equal the installed name; the tag "Gemma3:12B" does once case
// is ignored. The provider does not matter here, as the model was found on LM Studio. Its priority
// is 20 plus a sort order of 0.
TEST(VornUnifiedCatalogBuilderTest, OllamaTagFindsAnInstalledCounterpartIgnoringCase)
{
    VornAIModelCatalogDocument document;
    auto gemma = spec("google/gemma", "google", "gemma-3-12b", "Gemma", "local");
    gemma.localSpecs = VornAILocalModelSpecs{};
    gemma.localSpecs->ollamaTag = "Gemma3:12B";
    document.models = {gemma};
    const auto rows = buildRows(document, {discoveredModel("lmstudio", "gemma3:12b", 99)}, VornLanguage::en, hostRam);
    const auto& row = rowWithId(rows, "google/gemma");
    EXPECT_TRUE(row.isInstalledLocally);
    EXPECT_EQ(row.sortPriority, 20);
    EXPECT_EQ(row.localSizeBytes, 99);
}

// Four discovered models yield three rows after the managed ones, because the last repeats
// provider and name. The first copy is kept, so the size is 7 and not 8.
TEST(VornUnifiedCatalogBuilderTest, LocalRowsNameTheirServer)
{
    const auto rows = buildRows({}, {discoveredModel("lmstudio", "phi-4"), discoveredModel("Ollama", "mistral"),
                                     discoveredModel("ollama", "llama3.2", 7), discoveredModel("ollama", "llama3.2", 8)},
                                VornLanguage::en, hostRam);
    ASSERT_EQ(rows.size(), 6u) << "the second identical local model is dropped";
    const auto& lm = rows[3];
    EXPECT_EQ(lm.vendor, "LM Studio");
    EXPECT_FALSE(lm.ollamaTag);
    EXPECT_EQ(lm.summaryText, "Installed locally on this Mac (lmstudio). 100% offline.");
    EXPECT_EQ(lm.tags, (std::vector<std::string>{"local", "installed", "lmstudio"}));
    EXPECT_EQ(lm.ramFit, VornAIRamFit::comfortable);
    EXPECT_EQ(rows[4].vendor, "LM Studio") << "the provider is compared exactly";
    EXPECT_EQ(rows[5].vendor, "Ollama");
    EXPECT_EQ(rows[5].ollamaTag, "llama3.2");
    EXPECT_EQ(rows[5].localSizeBytes, 7);
    // Discovered rows count up from 10 in discovery order: 10, 11 and, for this third one, 12.
    EXPECT_EQ(rows[5].sortPriority, 12);
    const auto turkish = buildRows({}, {discoveredModel("ollama", "x")}, VornLanguage::tr, hostRam);
    EXPECT_EQ(turkish[3].summaryText, "Bu Mac'te yerel olarak kurulu (ollama). %100 çevrimdışı.");
}

// Each entry tests one sorting rule. "alpha" comes before "Beta" only if case is ignored, and
// "Same" and "same" tie on order and name, so they must stay in document order.
TEST(VornUnifiedCatalogBuilderTest, SortsByBandThenNameIgnoringCaseThenDocumentOrder)
{
    VornAIModelCatalogDocument document;
    document.models = {
        spec("p/local", "p", "local-model", "Local", "local", 0),
        spec("p/b", "p", "b", "Beta", "cloud", 3),
        spec("p/a", "p", "a", "alpha", "cloud", 3),
        spec("p/same1", "p", "s1", "Same", "cloud", 7),
        spec("p/same2", "p", "s2", "same", "cloud", 7),
        spec("p/early", "p", "e", "Zed", "cloud", -95),
        spec("p/huge", "p", "h", "Huge", "cloud", std::numeric_limits<std::int64_t>::max()),
    };
    const auto rows = buildRows(document, {discoveredModel("ollama", "tiny")}, VornLanguage::en, hostRam);
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"zarquelon/zarquelon-auto", "zarquelon/zarquelon-agent-pro",
                                                   "zarquelon/zarquelon-doc-fast", "p/early", "ollama/tiny", "p/a",
                                                   "p/b", "p/same1", "p/same2", "p/local", "p/huge"}));
}

// The model needs 32 GB. A host with 16 is too small, 40 is enough but tight, and 48, one and a
// half times the need, is comfortable.
TEST(VornUnifiedCatalogBuilderTest, RamFitFollowsTheHostMemory)
{
    VornAIModelCatalogDocument document;
    auto big = spec("p/big", "p", "big", "Big", "local");
    big.localSpecs = VornAILocalModelSpecs{};
    big.localSpecs->minRamGb = 32;
    document.models = {big};
    EXPECT_EQ(rowWithId(buildRows(document, {}, VornLanguage::en, 16), "p/big").ramFit, VornAIRamFit::exceeds);
    EXPECT_EQ(rowWithId(buildRows(document, {}, VornLanguage::en, 40), "p/big").ramFit, VornAIRamFit::tight);
    EXPECT_EQ(rowWithId(buildRows(document, {}, VornLanguage::en, 48), "p/big").ramFit, VornAIRamFit::comfortable);
}

// A row must pass the category before the query counts: "gpt" matches the cloud row's name but not
// under the local category. The query is trimmed, ignores case and may be part of the name, a tag,
// the vendor or the summary; a blank one matches any row.
TEST(VornUnifiedModelRowItemTest, MatchesCategoryThenQuery)
{
    VornAIModelCatalogDocument document;
    auto cloud = spec("openai/gpt", "openai", "gpt-5", "GPT Five", "cloud");
    cloud.tags = {"flagship"};
    cloud.capabilities.vision = true;
    auto local = spec("ollama/q", "ollama", "q", "Qwen", "local");
    local.capabilities.reasoning = true;
    document.models = {cloud, local};
    const auto rows = buildRows(document, {}, VornLanguage::en, hostRam);
    const auto& gpt = rowWithId(rows, "openai/gpt");
    const auto& qwen = rowWithId(rows, "ollama/q");
    const auto& router = rowWithId(rows, "zarquelon/zarquelon-auto");

    using C = VornAIModelFilterCategory;
    struct Case {
        const VornUnifiedModelRowItem* row;
        C category;
        const char* query;
        bool expected;
    };
    // The Qwen row is local but was not discovered, so the installed category leaves it out. The
    // router passes both the cloud and the managed category.
    const Case cases[] = {
        {&gpt, C::all, " \n ", true},      {&gpt, C::all, "  GPT FIVE \n", true}, {&gpt, C::all, "flagsh", true},
        {&gpt, C::all, "vendor", true},    {&gpt, C::all, "english sum", true},   {&gpt, C::all, "nothing", false},
        {&gpt, C::cloud, "", true},        {&gpt, C::local, "gpt", false},        {&gpt, C::vision, "", true},
        {&gpt, C::reasoning, "", false},   {&qwen, C::local, "", true},           {&qwen, C::cloud, "", false},
        {&qwen, C::installed, "", false},  {&qwen, C::reasoning, "qwen", true},   {&router, C::cloud, "", true},
        {&router, C::zarquelOn, "router", true}, {&gpt, C::zarquelOn, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row->id + " / " + std::string(VornAIModelFilterCategories::rawValue(c.category)) + " / " +
                     c.query);
        EXPECT_EQ(c.row->matches(c.category, c.query), c.expected);
    }
}

// Raw values must survive a round trip through fromRaw, whereas titles depend on the language and
// the order of allCases.
TEST(VornAIModelFilterCategoryTest, TitlesAndRawValues)
{
    std::vector<std::string> english;
    std::vector<std::string> turkish;
    for (const auto category : VornAIModelFilterCategories::allCases) {
        EXPECT_EQ(VornAIModelFilterCategories::fromRaw(VornAIModelFilterCategories::rawValue(category)), category);
        english.push_back(VornAIModelFilterCategories::title(category, VornLanguage::en));
        turkish.push_back(VornAIModelFilterCategories::title(category, VornLanguage::tr));
    }
    EXPECT_EQ(english, (std::vector<std::string>{"All", "ZarquelOn", "Cloud", "Local", "Installed", "Reasoning",
                                                 "Vision"}));
    EXPECT_EQ(turkish, (std::vector<std::string>{"Tümü", "ZarquelOn", "Bulut", "Yerel", "Yüklü", "Akıl Yürütme",
                                                 "Görsel"}));
    // "All" is a displayed title, not a raw value, so it must not be parsed as one.
    EXPECT_FALSE(VornAIModelFilterCategories::fromRaw("All"));
}

} // namespace
