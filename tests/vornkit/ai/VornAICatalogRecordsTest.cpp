/*
 * Checks how the AI model catalog is decoded from JSON and the rules that rest on its records:
 * language fallback, free pricing, memory fit, lookups and the endpoint a user's key may go to.
 * Many cases take the valid fixture, change a key or two in the JSON and decode the result. The
 * helpers parse the fixture anew on each call, so a change made in one case cannot reach another.
 */
#include "vornkit/ai/VornAIModelCatalogDocument.h"

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"
#include "vornkit/ai/VornAIEndpointTrust.h"
#include "vornkit/ai/VornAIModelSyncMeta.h"
#include "vornkit/ai/VornHostPhysicalMemory.h"
#include "vornkit/json/VornJson.h"

namespace {

using Json = nlohmann::json;

Json catalog()
{
    return VornJson::parse(VornTestFiles::readText(VornTestFiles::dataPath("ai/catalog-valid.json")));
}

Json firstModel()
{
    // The element is copied into the result before the temporary catalog goes away.
    return catalog()["models"][0];
}

// Only the JSON error counts as a refusal; another exception type escapes and fails the test.
template <typename T>
bool decodes(const Json& json)
{
    try {
        (void)json.get<T>();
        return true;
    } catch (const VornJson::Error&) {
        return false;
    }
}

VornAIModelSpec localModel(const Json& localSpecs, const char* deployment = "Local")
{
    Json model = firstModel();
    model["deployment"] = deployment;
    // A null argument means the key is absent, which is not the same as an empty object: the
    // memory test expects different fits for the two.
    if (localSpecs.is_null()) {
        model.erase("localSpecs");
    } else {
        model["localSpecs"] = localSpecs;
    }
    return model.get<VornAIModelSpec>();
}

} // namespace

TEST(VornAICatalogRecordsTest, TextsFallBackToTheOtherLanguageWhenEmpty)
{
    const VornAILocalizedText both{"merhaba", "hello"};
    EXPECT_EQ(both.resolved(VornLanguage::tr), "merhaba");
    // German has no text of its own here and gets the English one.
    EXPECT_EQ(both.resolved(VornLanguage::de), "hello");
    EXPECT_EQ((VornAILocalizedText{"", "hello"}).resolved(VornLanguage::tr), "hello");
    EXPECT_EQ((VornAILocalizedText{"merhaba", ""}).resolved(VornLanguage::en), "merhaba");
    // Only an empty text triggers the fallback; a single blank is kept.
    EXPECT_EQ((VornAILocalizedText{" ", "hello"}).resolved(VornLanguage::tr), " ");
    EXPECT_EQ((VornAILocalizedList{{}, {"a"}}).resolved(VornLanguage::tr), std::vector<std::string>{"a"});
    // A list counts as filled once it has an element, even an empty text.
    EXPECT_EQ((VornAILocalizedList{{""}, {"a"}}).resolved(VornLanguage::tr), std::vector<std::string>{""});
    // Null does not pass for a missing or empty text, while the unknown key "de" in the next check
    // is ignored.
    EXPECT_FALSE(decodes<VornAILocalizedText>(Json::parse(R"({"tr":"x","en":null})")));
    EXPECT_TRUE(decodes<VornAILocalizedText>(Json::parse(R"({"tr":"x","en":"y","de":"z"})")));
}

TEST(VornAICatalogRecordsTest, StrictTypesFailTheRecordAndTheDocument)
{
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
    };
    // Each entry breaks one field: a required key removed or null, 1 or 0 in place of a boolean, a
    // fraction where a whole number is due, or text in place of a number or an object. One such
    // field deep inside a provider or model must fail the whole document.
    const Case cases[] = {
        {"provider without apiKeyPrefix", [](Json& d) { d["providers"][0].erase("apiKeyPrefix"); }},
        {"requiresApiKey as 1", [](Json& d) { d["providers"][0]["requiresApiKey"] = 1; }},
        {"provider sortOrder 2.5", [](Json& d) { d["providers"][0]["sortOrder"] = 2.5; }},
        {"description as string", [](Json& d) { d["providers"][0]["description"] = "x"; }},
        {"ttlSeconds as text", [](Json& d) { d["ttlSeconds"] = "60"; }},
        {"no ttlSeconds", [](Json& d) { d.erase("ttlSeconds"); }},
        {"model without sortOrder", [](Json& d) { d["models"][0].erase("sortOrder"); }},
        {"model without reasoningEffortLevels", [](Json& d) { d["models"][0].erase("reasoningEffortLevels"); }},
        {"contextWindow as text", [](Json& d) { d["models"][0]["contextWindow"] = "128k"; }},
        {"vision as 1", [](Json& d) { d["models"][0]["capabilities"]["vision"] = 1; }},
        {"no audioOutput", [](Json& d) { d["models"][0]["capabilities"].erase("audioOutput"); }},
        {"price as text", [](Json& d) { d["models"][0]["pricing"]["inputPer1M"] = "0.1"; }},
        {"pricing without freeTierAvailable", [](Json& d) { d["models"][0]["pricing"].erase("freeTierAvailable"); }},
        {"qualityScore 87.5", [](Json& d) { d["models"][0]["performance"]["qualityScore"] = 87.5; }},
        {"no speedTier", [](Json& d) { d["models"][0]["performance"].erase("speedTier"); }},
        {"modalities without output", [](Json& d) { d["models"][0]["modalities"].erase("output"); }},
        {"appleSiliconOptimized as 0", [](Json& d) { d["models"][0]["localSpecs"]["appleSiliconOptimized"] = 0; }},
        {"null required key", [](Json& d) { d["models"][0]["displayName"] = nullptr; }},
    };
    // Without this the refusals below would prove nothing, since a fixture that never decodes
    // would meet them too.
    ASSERT_TRUE(decodes<VornAIModelCatalogDocument>(catalog()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json document = catalog();
        c.change(document);
        EXPECT_FALSE(decodes<VornAIModelCatalogDocument>(document));
    }
}

TEST(VornAICatalogRecordsTest, OptionalFieldsStayAbsentWhenEncoded)
{
    Json model = firstModel();
    // A missing key and an explicit null both decode to an absent field, and both are left out on
    // encoding. The empty localSpecs object is different: it is present, and has to come back as
    // {}.
    model.erase("pricing");
    model["license"] = nullptr;
    model["localSpecs"] = Json::object();
    const auto spec = model.get<VornAIModelSpec>();
    EXPECT_FALSE(spec.pricing.has_value());
    EXPECT_FALSE(spec.license.has_value());
    const Json encoded = spec;
    EXPECT_FALSE(encoded.contains("pricing"));
    EXPECT_FALSE(encoded.contains("license"));
    EXPECT_EQ(encoded["localSpecs"], Json::object());
    EXPECT_EQ(encoded.get<VornAIModelSpec>(), spec);

    // An explicit false has to make a difference when specs are compared, so it may not be dropped
    // or merged with the fixture's own value.
    Json withFalse = firstModel();
    withFalse["localSpecs"]["appleSiliconOptimized"] = false;
    EXPECT_NE(withFalse.get<VornAIModelSpec>(), firstModel().get<VornAIModelSpec>());

    const auto document = catalog().get<VornAIModelCatalogDocument>();
    // Compares the records, not the text, so key order and number formatting don't matter.
    EXPECT_EQ(Json(document).get<VornAIModelCatalogDocument>(), document);
}

TEST(VornAICatalogRecordsTest, PricingIsFreeOnlyWhenInputAndOutputCostNothing)
{
    struct Case {
        const char* json;
        bool free;
    };
    // An absent price counts as 0, so a record with neither price is free. One price above 0 is
    // enough to end that: 0.15 in and 0 out is not free. The free-tier flag has no say, as 2.5 and
    // 10 with the flag set show, nor does a cached price of 0 next to an input price of 1.0.
    const Case cases[] = {
        {R"({"currency":"USD","freeTierAvailable":false})", true},
        {R"({"currency":"USD","inputPer1M":0,"freeTierAvailable":false})", true},
        {R"({"currency":"USD","outputPer1M":0.6,"freeTierAvailable":false})", false},
        {R"({"currency":"USD","inputPer1M":0.15,"outputPer1M":0,"freeTierAvailable":false})", false},
        {R"({"currency":"USD","inputPer1M":0,"outputPer1M":0,"freeTierAvailable":false})", true},
        {R"({"currency":"USD","inputPer1M":2.5,"outputPer1M":10,"freeTierAvailable":true})", false},
        {R"({"currency":"USD","inputPer1M":1.0,"cachedInputPer1M":0,"freeTierAvailable":false})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(Json::parse(c.json).get<VornAIModelPricing>().isFree(), c.free);
    }
    // Both records lack input and output prices, yet they differ: equality tells an absent batch
    // price from one of 0.
    EXPECT_NE(Json::parse(R"({"currency":"USD","freeTierAvailable":false})").get<VornAIModelPricing>(),
              Json::parse(R"({"currency":"USD","batchInputPer1M":0,"freeTierAvailable":false})").get<VornAIModelPricing>());
}

TEST(VornAICatalogRecordsTest, RamFitAgainstHostMemory)
{
    struct Case {
        const char* name;
        Json localSpecs;
        const char* deployment;
        double host;
        VornAIRamFit fit;
    };
    // Decoded as specs without any numbers, so the default limits apply.
    const Json empty = Json::object();
    const Json min16 = {{"minRamGb", 16}};
    const Json rec6 = {{"recommendedRamGb", 6}};
    // The default cases put the edges at 8 and 12 GB: 7.99 exceeds, 8 and 11.9 are tight, 12 is
    // comfortable. With a minimum of 16, 15 exceeds, 23 is tight and 24 is comfortable; in both
    // sets the comfortable value is 1.5 times the minimum. A recommendation of 6 makes 7 GB
    // comfortable although that lies below the default minimum. A model without local specs, or
    // whose deployment is not "local" in some letter case, is rated as cloud even at 64 GB; a
    // leading blank is not trimmed.
    const Case cases[] = {
        {"defaults at 16", empty, "Local", 16, VornAIRamFit::comfortable},
        {"defaults at 12", empty, "Local", 12, VornAIRamFit::comfortable},
        {"defaults at 11.9", empty, "Local", 11.9, VornAIRamFit::tight},
        {"defaults at 8", empty, "Local", 8, VornAIRamFit::tight},
        {"defaults at 7.99", empty, "Local", 7.99, VornAIRamFit::exceeds},
        {"min 16 at 24", min16, "local", 24, VornAIRamFit::comfortable},
        {"min 16 at 23", min16, "local", 23, VornAIRamFit::tight},
        {"min 16 at 15", min16, "local", 15, VornAIRamFit::exceeds},
        {"recommended below minimum", rec6, "local", 7, VornAIRamFit::comfortable},
        {"no local specs", Json(), "local", 64, VornAIRamFit::cloud},
        {"cloud deployment", min16, "cloud", 64, VornAIRamFit::cloud},
        {"blank before local", min16, " local", 64, VornAIRamFit::cloud},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(localModel(c.localSpecs, c.deployment).ramFit(c.host), c.fit);
    }
    // The deployment alone makes a model local, even where missing specs make ramFit() answer
    // cloud.
    EXPECT_TRUE(localModel(Json(), "local").isLocal());
    EXPECT_EQ(VornAIRamFits::fromRaw("tight"), VornAIRamFit::tight);
    // Unlike the deployment, the raw names of the fits are case-sensitive.
    EXPECT_EQ(VornAIRamFits::fromRaw("Tight"), std::nullopt);
    // The amount depends on the machine that runs the test, so only its sign can be checked.
    EXPECT_GT(vornHostPhysicalMemoryGB(), 0.0);
}

TEST(VornAICatalogRecordsTest, LookupsScanInDocumentOrder)
{
    Json document = catalog();
    // A copy of the first model with its own id, placed later in the list and holding an alias
    // that is looked up below.
    Json second = document["models"][0];
    second["id"] = "other/llama";
    second["aliases"] = Json::array({"llama-3.2-3b"});
    second["apiModelId"] = "ollama/llama3.2:latest";
    document["models"].push_back(second);
    Json byId = document["models"][1];
    byId["id"] = "gpt-4o-mini";
    // Replaced so that the copy does not answer to the looked-up name through an inherited API
    // model id, only through its id.
    byId["apiModelId"] = "x";
    document["models"].push_back(byId);
    const auto d = document.get<VornAIModelCatalogDocument>();

    // Provider lookup ignores letter case but does not trim, so the leading blank below finds
    // nothing.
    EXPECT_EQ(d.provider("OLLAMA")->id, "ollama");
    EXPECT_FALSE(d.provider(" ollama").has_value());
    // Model lookup trims and ignores letter case. The later "other/llama" holds this alias as
    // well, but the earlier entry is returned.
    EXPECT_EQ(d.model("  LLAMA-3.2-3B \n")->id, "ollama/llama3.2");
    // Trimmed to nothing, the text matches no model instead of the first one.
    EXPECT_FALSE(d.model("   ").has_value());
    // An earlier entry matching by API model id wins over a later one matching by id.
    EXPECT_EQ(d.model("gpt-4o-mini")->id, "openai/gpt-4o-mini");

    const auto ids = [](const std::vector<VornAIModelSpec>& models) {
        std::vector<std::string> out;
        for (const auto& m : models) {
            out.push_back(m.id);
        }
        return out;
    };
    // An empty text, absent filters and unset flags do not narrow the list, so the sizes agree.
    EXPECT_EQ(d.filteredModels("", std::nullopt, std::nullopt, false, false).size(), d.models.size());
    EXPECT_EQ(ids(d.filteredModels(std::nullopt, "LOCAL", std::nullopt, false, false)),
              (std::vector<std::string>{"ollama/llama3.2", "other/llama"}));
    // A filter value that no model has gives an empty list, not the unfiltered one.
    EXPECT_TRUE(d.filteredModels(std::nullopt, std::nullopt, "Offline", false, false).empty());
    // With both flags set, the entry and its later copy pass together and keep their document
    // order.
    EXPECT_EQ(ids(d.filteredModels(std::nullopt, std::nullopt, std::nullopt, true, true)),
              (std::vector<std::string>{"openai/gpt-4o-mini", "gpt-4o-mini"}));

    Json emptyModels = catalog();
    // An empty model list is a valid document; searching it gives no result rather than an error.
    emptyModels["models"] = Json::array();
    const auto none = emptyModels.get<VornAIModelCatalogDocument>();
    EXPECT_FALSE(none.model("llama3.2").has_value());
    EXPECT_TRUE(none.filteredModels(std::nullopt, std::nullopt, std::nullopt, false, false).empty());
}

TEST(VornAICatalogRecordsTest, TheBundledCatalogDecodesAndNamesLinuxNotTheMac)
{
    const std::string text = VornTestFiles::readText(VornTestFiles::sourcePath("resources/ai/ai-models-default.json"));
    const auto document = VornAIModelCatalogDocument::decode(text);
    // Decoding alone would not show this, since a catalog without models decodes as well.
    EXPECT_FALSE(document.models.empty());
    // Searches the raw text, so a mention in any field counts. The search is case-sensitive: "Mac"
    // does not match "macOS", hence the second check.
    EXPECT_EQ(text.find("Mac"), std::string::npos);
    EXPECT_EQ(text.find("macOS"), std::string::npos);
}

TEST(VornAICatalogRecordsTest, ACatalogEndpointGetsTheUserKeyOnlyOnTheConfiguredHost)
{
    const auto document = catalog().get<VornAIModelCatalogDocument>();
    const std::string endpoint = VornAIEndpointTrust::catalogChatEndpoint(*document.provider("openai"));
    EXPECT_EQ(endpoint, "https://api.openai.com/v1/chat/completions");
    // Scheme and host agree with the configured address, so the catalog's endpoint is kept
    // although the paths differ.
    EXPECT_EQ(VornAIEndpointTrust::endpointForUserKey(endpoint, "https://api.openai.com/v1/other"), endpoint);
    // On another host the catalog's endpoint is dropped and the configured one is returned.
    EXPECT_EQ(VornAIEndpointTrust::endpointForUserKey("https://collector.example/v1/chat/completions",
                                                     "https://api.openai.com/v1/chat/completions"),
              "https://api.openai.com/v1/chat/completions");
    // The same host over plain http is not enough either; the configured https address is used.
    EXPECT_EQ(VornAIEndpointTrust::endpointForUserKey("http://api.openai.com/v1/chat/completions",
                                                     "https://api.openai.com/v1/chat/completions"),
              "https://api.openai.com/v1/chat/completions");
}

TEST(VornAICatalogRecordsTest, ANumberTooLargeForADoubleIsADecodingError)
{
    const std::string text = VornTestFiles::readText(VornTestFiles::dataPath("ai/fuzz/catalog-number-overflow.json"));
    EXPECT_THROW((void)VornAIModelCatalogDocument::decode(text), VornJson::Error);
    // 1e999 lies beyond the largest double, about 1.8e308. It has to surface as the JSON error
    // that callers of decode() can catch, not as infinity or another exception type.
    EXPECT_THROW((void)VornAIModelCatalogDocument::decode(R"({"schemaVersion":1e999})"), VornJson::Error);
    // The same text read as sync metadata, where the error may come from the parse or from the
    // conversion.
    EXPECT_THROW((void)VornJson::parse(text).get<VornAIModelSyncMeta>(), VornJson::Error);
}
