#include "vornkit/logging/VornLogEntry.h"

#include <nlohmann/json.hpp>

#include "vornkit/json/VornJson.h"

std::string VornLogEntry::jsonLine() const
{
    // Keys in sorted order, as every reader of the suite's logs expects.
    const std::pair<std::string_view, std::string_view> members[] = {
        {"build", build},     {"category", category},   {"id", id},           {"level", rawValue(level)},
        {"message", message}, {"timestamp", timestamp}, {"version", version},
    };
    std::string line = "{";
    bool first = true;
    for (const auto& [key, value] : members) {
        if (!first) {
            line.push_back(',');
        }
        first = false;
        VornJson::appendQuotedString(line, key);
        line.push_back(':');
        VornJson::appendQuotedString(line, value);
    }
    line.push_back('}');
    return line;
}

std::optional<VornLogEntry> VornLogEntry::fromJsonLine(std::string_view line)
{
    try {
        return VornJson::parse(line).get<VornLogEntry>();
    } catch (const VornJson::Error&) {
        return std::nullopt;
    }
}

std::string VornLogEntry::plainTextLine() const
{
    return "[" + timestamp + "] [" + std::string(label(level)) + "] [v" + version + "#" + build + "] [" + category +
           "] " + message;
}

void to_json(nlohmann::json& json, const VornLogEntry& entry)
{
    json = nlohmann::json {{"id", entry.id},           {"timestamp", entry.timestamp}, {"level", entry.level},
                           {"category", entry.category}, {"message", entry.message},     {"version", entry.version},
                           {"build", entry.build}};
}

void from_json(const nlohmann::json& json, VornLogEntry& entry)
{
    const auto& object = VornJson::requireObject(json, "log entry");
    entry.id = VornJson::requireString(object, "id");
    entry.timestamp = VornJson::requireString(object, "timestamp");
    entry.level = VornJson::require(object, "level").get<VornLogLevel>();
    entry.category = VornJson::requireString(object, "category");
    entry.message = VornJson::requireString(object, "message");
    entry.version = VornJson::requireString(object, "version");
    entry.build = VornJson::requireString(object, "build");
}
