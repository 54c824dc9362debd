#pragma once

#include <string>
#include <utility>

#include "kelo/core/models/EnvEntry.h"

namespace EnvEntryTestSupport {

// An entry with only what injection and redaction look at: its key, value and secret flag.
inline EnvEntry entry(std::string key, std::string value, bool isSecret = true)
{
    EnvEntry e;
    e.key = std::move(key);
    e.value = std::move(value);
    e.isSecret = isSecret;
    return e;
}

} // namespace EnvEntryTestSupport
