#include "vornkit/resources/VornReleaseLogRecord.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "vornkit/json/VornJson.h"

namespace {

template <typename Value>
std::optional<Value> lookUp(const std::map<std::string, Value>& map, VornLanguage language)
{
    const auto found = map.find(std::string(rawValue(language)));
    if (found == map.end() || found->second.empty()) {
        return std::nullopt;
    }
    return found->second;
}

template <typename Value>
Value localized(const std::map<std::string, Value>& map, VornLanguage language, const Value& fallback)
{
    if (auto own = lookUp(map, language)) {
        return *own;
    }
    if (const auto parent = ::fallbackParent(language)) {
        if (auto inherited = lookUp(map, *parent)) {
            return *inherited;
        }
    }
    if (auto english = lookUp(map, VornLanguage::en)) {
        return *english;
    }
    return fallback;
}

bool present(const nlohmann::json& object, const char* key)
{
    return VornJson::has(object, key);
}

} // namespace

std::string VornReleaseLogRecord::id() const
{
    return timestamp + "-" + app + "-" + toVersion + "-" + std::to_string(toBuild);
}

std::string VornReleaseLogRecord::shortDate() const
{
    // Ten characters, not ten bytes: a stamp is normally ASCII, but a cut must not split a character.
    std::size_t end = 0;
    for (int characters = 0; characters < 10 && end < timestamp.size(); ++characters) {
        ++end;
        while (end < timestamp.size() && (static_cast<unsigned char>(timestamp[end]) & 0xC0) == 0x80) {
            ++end;
        }
    }
    return timestamp.substr(0, end);
}

std::string VornReleaseLogRecord::localizedSummary(VornLanguage language) const
{
    return localized(summaryI18n, language, summary);
}

std::vector<std::string> VornReleaseLogRecord::localizedDetails(VornLanguage language) const
{
    return localized(detailsI18n, language, details);
}

void to_json(nlohmann::json& json, const VornReleaseLogRecord& record)
{
    json = nlohmann::json {
        {"timestamp", record.timestamp},     {"app", record.app},
        {"fromVersion", record.fromVersion}, {"toVersion", record.toVersion},
        {"fromBuild", record.fromBuild},     {"toBuild", record.toBuild},
        {"bumpKind", record.bumpKind},       {"section", record.section},
        {"summary", record.summary},         {"details", record.details},
        {"summary_i18n", record.summaryI18n}, {"details_i18n", record.detailsI18n},
        {"gitCommit", record.gitCommit},
    };
}

void from_json(const nlohmann::json& json, VornReleaseLogRecord& record)
{
    const auto& object = VornJson::requireObject(json, "release record");
    VornReleaseLogRecord read;
    const auto text = [&](const char* key, std::string& field) {
        if (auto value = VornJson::optionalString(object, key)) {
            field = std::move(*value);
        }
    };
    text("timestamp", read.timestamp);
    text("app", read.app);
    text("fromVersion", read.fromVersion);
    text("toVersion", read.toVersion);
    text("bumpKind", read.bumpKind);
    text("section", read.section);
    text("summary", read.summary);
    text("gitCommit", read.gitCommit);
    if (auto value = VornJson::optionalInt64(object, "fromBuild")) {
        read.fromBuild = *value;
    }
    if (auto value = VornJson::optionalInt64(object, "toBuild")) {
        read.toBuild = *value;
    }
    if (present(object, "details")) {
        read.details = VornJson::asStringArray(object.at("details"), "details");
    }
    if (present(object, "summary_i18n")) {
        const auto& map = VornJson::requireObject(object.at("summary_i18n"), "summary_i18n");
        for (const auto& [code, value] : map.items()) {
            read.summaryI18n[code] = VornJson::asString(value, "summary_i18n");
        }
    }
    if (present(object, "details_i18n")) {
        const auto& map = VornJson::requireObject(object.at("details_i18n"), "details_i18n");
        for (const auto& [code, value] : map.items()) {
            read.detailsI18n[code] = VornJson::asStringArray(value, "details_i18n");
        }
    }
    record = std::move(read);
}
