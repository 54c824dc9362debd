/*
 * Pins how a VornAIConfig is built and stored for each provider. Raw provider names, display names
 * and default endpoints come from VornAIProviders, VornAIConfig::make fills in what the caller
 * leaves out, and the JSON form has to survive a trip through text. The credits provider differs
 * from the others here, because its default endpoint is computed from an environment variable when
 * asked for, so that test sets the variable before each call.
 */
#include "vornkit/ai/VornAIConfig.h"

#include <gtest/gtest.h>

#include "ScopedEnvironmentVariable.h"
#include "VornTestEnvironment.h"
#include "vornkit/ai/VornAICreditsGateway.h"
#include "vornkit/json/VornJson.h"

namespace {
class VornAIProviderConfigTest : public VornTempHomeTest {};
} // namespace

TEST_F(VornAIProviderConfigTest, RawValuesMatchExactly)
{
    // Matching is case-sensitive, so "openAI" is found while "OpenAI" gives nullopt instead of a
    // nearest match.
    EXPECT_EQ(VornAIProviders::fromRaw("openAI"), VornAIProvider::openAI);
    EXPECT_EQ(VornAIProviders::fromRaw("OpenAI"), std::nullopt);
    EXPECT_EQ(VornAIProviders::fromRaw("ollama"), std::nullopt);
    // Order counts in this comparison as well as content, so adding or moving a provider means
    // changing this list.
    EXPECT_EQ(VornAIProviders::allCases,
              (std::array{VornAIProvider::ollamaLocal, VornAIProvider::openAI, VornAIProvider::zarquelOnCredits}));
}

TEST_F(VornAIProviderConfigTest, DisplayNamesFollowTheLanguage)
{
    EXPECT_EQ(VornAIProviders::displayName(VornAIProvider::ollamaLocal, VornLanguage::tr), "Yerel Ollama (%100 Çevrimdışı)");
    EXPECT_EQ(VornAIProviders::displayName(VornAIProvider::ollamaLocal, VornLanguage::en), "Local Ollama (100% Offline)");
}

TEST_F(VornAIProviderConfigTest, AbsentEndpointAndModelTakeTheDefaultsAndEmptyOnesStay)
{
    const auto local = VornAIConfig::make(VornAIProvider::ollamaLocal);
    EXPECT_EQ(local.endpointURL, "http://127.0.0.1:11434/api/chat");
    EXPECT_EQ(local.model, "llama3.2");
    // An empty string is a value the caller chose, so it must not be replaced by the default; only
    // an omitted argument is.
    const auto empty = VornAIConfig::make(VornAIProvider::openAI, "", "");
    EXPECT_EQ(empty.endpointURL, "");
    EXPECT_EQ(empty.model, "");
}

TEST_F(VornAIProviderConfigTest, CreditsEndpointFollowsTheGatewaySettingWithOneSlash)
{
    ScopedEnvironmentVariable gateway("ZARQUELON_API_URL", "  https://gw.example.test/  \n");
    // Blanks and the newline are trimmed and the trailing slash dropped before the path is added;
    // otherwise the result would contain "//v1".
    EXPECT_EQ(VornAIProviders::defaultEndpoint(VornAIProvider::zarquelOnCredits),
              "https://gw.example.test/v1/ai/chat/completions");
    // A setting of blanks only counts as no setting, so the built-in gateway is used.
    ScopedEnvironmentVariable blank("ZARQUELON_API_URL", "   ");
    EXPECT_EQ(VornAIProviders::defaultEndpoint(VornAIProvider::zarquelOnCredits),
              std::string(VornAICreditsGateway::builtInGatewayURL) + "/v1/ai/chat/completions");
}

TEST_F(VornAIProviderConfigTest, AppHeaderNamesLinux)
{
    const std::string header = VornAICreditsGateway::currentAppHeader();
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(header.rfind("VornKelo/", 0), 0U);
    EXPECT_TRUE(header.ends_with(" Linux")) << header;
}

TEST_F(VornAIProviderConfigTest, ConfigJsonRoundTripsAndIsStrict)
{
    const auto config = VornAIConfig::make(VornAIProvider::openAI, "https://x.test/v1/chat/completions", "m");
    // Going through dump and parse checks the written text, not just the in-memory JSON object.
    EXPECT_EQ(VornJson::parse(nlohmann::json(config).dump()).get<VornAIConfig>(), config);

    const auto decode = [](const char* text) { return VornJson::parse(text).get<VornAIConfig>(); };
    // The three bad inputs are a missing endpointURL, an unknown provider and a number where text
    // belongs; none falls back to a default, unlike make.
    EXPECT_THROW((void)decode(R"({"provider":"openAI","model":"m"})"), VornJson::Error);
    EXPECT_THROW((void)decode(R"({"provider":"claude","endpointURL":"e","model":"m"})"), VornJson::Error);
    EXPECT_THROW((void)decode(R"({"provider":"openAI","endpointURL":1,"model":"m"})"), VornJson::Error);
    // Strictness stops at the known fields: an extra key is ignored.
    EXPECT_EQ(decode(R"({"provider":"openAI","endpointURL":"e","model":"m","extra":true})").endpointURL, "e");
}
