/*
 * Rewraps JSON library exceptions, keeping only their numeric id, because the library's own
 * message can quote the input.
 */
#include "vornkit/ai/VornAIJson.h"

namespace VornAIJson {

VornJson::Json parse(std::string_view text)
{
    try {
        return VornJson::parse(text);
    } catch (const nlohmann::json::exception& error) {
        throw VornJson::Error("", std::string("not usable JSON (") + std::to_string(error.id) + ")");
    }
}

} // namespace VornAIJson
