#pragma once

#include <string_view>

#include "vornkit/json/VornJson.h"

namespace VornAIJson {

// VornJson::parse, with every failure of the JSON library (a number too large for a double, for one) given
// as VornJson::Error, so outside input can fail in one way only.
[[nodiscard]] VornJson::Json parse(std::string_view text);

} // namespace VornAIJson
