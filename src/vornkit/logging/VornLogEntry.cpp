/*
 * Turns a log entry into a line of the log file or of a plain text export, and reads file lines
 * back. Writing assembles the JSON by hand, while reading goes through the nlohmann conversion and
 * the field table near the end. The key names therefore stand in two places, and renaming one in a
 * single place makes newly written lines undecodable.
 */
#include "vornkit/logging/VornLogEntry.h"

#include <nlohmann/json.hpp>

#include "vornkit/json/VornJsonFields.h"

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
    // Only VornJson::Error becomes an empty result; any other exception leaves the function.
    try {
        return VornJson::parse(line).get<VornLogEntry>();
    } catch (const VornJson::Error&) {
        return std::nullopt;
    }
}

std::string VornLogEntry::plainTextLine() const
{
    // Nothing is escaped here, so a line feed in the message spreads the entry over several lines.
    return "[" + timestamp + "] [" + std::string(label(level)) + "] [v" + version + "#" + build + "] [" + category +
           "] " + message;
}

namespace {

// All seven keys are required.
const auto& logEntryFields()
{
    using VornJsonFields::field;
    using S = VornLogEntry;
    // Built on the first call and then shared by reading and writing.
    static const auto table = VornJsonFields::table<S>(
        "log entry", field("id", &S::id), field("timestamp", &S::timestamp), field("level", &S::level),
        field("category", &S::category), field("message", &S::message), field("version", &S::version),
        field("build", &S::build));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const VornLogEntry& entry)
{
    json = VornJsonFields::write(entry, logEntryFields());
}

void from_json(const nlohmann::json& json, VornLogEntry& entry)
{
    entry = VornJsonFields::read(json, logEntryFields());
}
