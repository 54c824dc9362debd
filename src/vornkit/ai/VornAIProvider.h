#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "vornkit/language/VornLanguage.h"

// The three kinds of chat-completion service the chat client speaks to.
enum class VornAIProvider { ollamaLocal, openAI, zarquelOnCredits };

namespace VornAIProviders {

inline constexpr std::array<VornAIProvider, 3> allCases = {VornAIProvider::ollamaLocal, VornAIProvider::openAI,
                                                           VornAIProvider::zarquelOnCredits};
inline constexpr std::string_view openAIDefaultEndpoint = "https://api.openai.com/v1/chat/completions";
inline constexpr std::string_view creditsChatPath = "/v1/ai/chat/completions";

[[nodiscard]] std::string_view rawValue(VornAIProvider provider) noexcept;
// Exact, case-sensitive match; nothing for any other text.
[[nodiscard]] std::optional<VornAIProvider> fromRaw(std::string_view text) noexcept;
[[nodiscard]] std::string displayName(VornAIProvider provider, VornLanguage language);
[[nodiscard]] std::string displayName(VornAIProvider provider);
// For the credits provider the gateway address is resolved anew on every call.
[[nodiscard]] std::string defaultEndpoint(VornAIProvider provider);
[[nodiscard]] std::string_view defaultModel(VornAIProvider provider) noexcept;

} // namespace VornAIProviders

// JSON: the raw value; any other string is a VornJson::Error.
void to_json(nlohmann::json& json, VornAIProvider provider);
void from_json(const nlohmann::json& json, VornAIProvider& provider);
