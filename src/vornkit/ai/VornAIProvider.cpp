/*
 * Gives each chat provider its stored name, its label in the user's language, and the endpoint and
 * model to start from. The choices are switches over the provider, each with a fallback after it
 * for values outside the enumerators. JSON uses the stored name, never the translated label, so
 * saved data does not depend on the language.
 */
#include "vornkit/ai/VornAIProvider.h"

#include "vornkit/ai/VornAICreditsGateway.h"
#include "vornkit/core/VornEnumFromRaw.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/language/VornText.h"

namespace VornAIProviders {

std::string_view rawValue(VornAIProvider provider) noexcept
{
    switch (provider) {
    case VornAIProvider::ollamaLocal: return "ollamaLocal";
    case VornAIProvider::openAI: return "openAI";
    case VornAIProvider::zarquelOnCredits: return "zarquelOnCredits";
    }
    return "ollamaLocal";
}

std::optional<VornAIProvider> fromRaw(std::string_view text) noexcept
{
    // Searches `allCases`, so a new provider must be added there as well as to the switches, or
    // its stored name will not be recognised.
    return vornEnumFromRaw<VornAIProvider>(allCases, text, [](VornAIProvider value) { return rawValue(value); });
}

std::string displayName(VornAIProvider provider, VornLanguage language)
{
    // Made a std::string so that the literals below can be joined to it with +.
    const std::string host(VornAICreditsGateway::portalHost);
    switch (provider) {
    case VornAIProvider::ollamaLocal:
        return vornText("Local Ollama (100% Offline)", "Yerel Ollama (%100 Çevrimdışı)", language);
    case VornAIProvider::openAI:
        return vornText("OpenAI-Compatible (BYO Key)", "OpenAI Uyumlu (Kendi Anahtarın)", language);
    case VornAIProvider::zarquelOnCredits:
        return vornText("ZarquelOn Credits (" + host + ")", "ZarquelOn Kredisi (" + host + ")", language);
    }
    return {};
}

std::string displayName(VornAIProvider provider)
{
    // The language is looked up on each call, so a change shows the next time a label is
    // requested.
    return displayName(provider, VornLanguages::current());
}

std::string defaultEndpoint(VornAIProvider provider)
{
    switch (provider) {
    case VornAIProvider::ollamaLocal: return "http://127.0.0.1:11434/api/chat";
    case VornAIProvider::openAI: return std::string(openAIDefaultEndpoint);
    case VornAIProvider::zarquelOnCredits:
        // The two parts are joined as they stand; the path brings its own leading slash.
        return VornAICreditsGateway::resolvedGatewayURL() + std::string(creditsChatPath);
    }
    return {};
}

// The views point at string literals, so they stay valid for the whole run.
std::string_view defaultModel(VornAIProvider provider) noexcept
{
    switch (provider) {
    case VornAIProvider::ollamaLocal: return "llama3.2";
    case VornAIProvider::openAI: return "gpt-4o-mini";
    case VornAIProvider::zarquelOnCredits: return "zarquelon-auto";
    }
    return {};
}

} // namespace VornAIProviders

void to_json(nlohmann::json& json, VornAIProvider provider)
{
    json = std::string(VornAIProviders::rawValue(provider));
}

void from_json(const nlohmann::json& json, VornAIProvider& provider)
{
    const std::string text = VornJson::asString(json, "provider");
    const auto parsed = VornAIProviders::fromRaw(text);
    // An unknown name throws before the assignment, leaving the caller's provider unchanged.
    if (!parsed) {
        throw VornJson::Error("provider", "names no provider");
    }
    provider = *parsed;
}
