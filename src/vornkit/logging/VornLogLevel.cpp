/*
 * Holds both spellings of the log levels and converts the lower-case one to and from JSON. Parsing
 * compares with what `rawValue` returns, so the stored spelling is kept in that one switch.
 */
#include "vornkit/logging/VornLogLevel.h"

#include <string>

#include <nlohmann/json.hpp>

#include "vornkit/core/VornEnumFromRaw.h"
#include "vornkit/json/VornJson.h"

std::string_view rawValue(VornLogLevel level) noexcept
{
    switch (level) {
    case VornLogLevel::debug:
        return "debug";
    case VornLogLevel::info:
        return "info";
    case VornLogLevel::warn:
        return "warn";
    case VornLogLevel::error:
        return "error";
    }
    // Reached only by a value outside the four enumerators, such as one cast from an integer,
    // which then counts as an error.
    return "error";
}

std::string_view label(VornLogLevel level) noexcept
{
    switch (level) {
    case VornLogLevel::debug:
        return "DEBUG";
    case VornLogLevel::info:
        return "INFO";
    case VornLogLevel::warn:
        return "WARN";
    case VornLogLevel::error:
        return "ERROR";
    }
    return "ERROR";
}

std::optional<VornLogLevel> vornLogLevelFromRaw(std::string_view text) noexcept
{
    return vornEnumFromRaw<VornLogLevel>(allVornLogLevels, text, [](VornLogLevel value) { return rawValue(value); });
}

void to_json(nlohmann::json& json, const VornLogLevel& level)
{
    json = std::string(rawValue(level));
}

void from_json(const nlohmann::json& json, VornLogLevel& level)
{
    const auto parsed = vornLogLevelFromRaw(VornJson::asString(json, "level"));
    if (!parsed) {
        throw VornJson::Error("level", "not a log level");
    }
    // Assigned only after the check, so a refused text leaves the caller's level unchanged.
    level = *parsed;
}
