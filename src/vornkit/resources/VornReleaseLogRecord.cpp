/*
 * Maps a release record to and from JSON and derives its display texts. One field table serves
 * both from_json and to_json, so a key is named in a single place for both directions. The
 * localized texts share one template that searches a per-language map and ends at the plain field.
 */
#include "vornkit/resources/VornReleaseLogRecord.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "vornkit/json/VornJsonFields.h"

namespace {

// Works for strings and lists alike, since both have empty(); an empty entry counts as missing, so
// the search moves on instead of showing a blank text.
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
    // Only one step up is tried: a parent of the parent is not consulted before English.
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

// Every key may be absent or null, reading as the default record's value.
const auto& releaseLogRecordFields()
{
    using VornJsonFields::field;
    using S = VornReleaseLogRecord;
    // Built on the first call and kept for the program's life. The defaults come from the struct's
    // own initialisers, so a record without "toBuild" reads as 100 and one without "bumpKind" as
    // "patch".
    static const S defaults;
    static const auto table = VornJsonFields::table<S>(
        "release record", field("timestamp", &S::timestamp, defaults.timestamp),
        field("app", &S::app, defaults.app), field("fromVersion", &S::fromVersion, defaults.fromVersion),
        field("toVersion", &S::toVersion, defaults.toVersion), field("fromBuild", &S::fromBuild, defaults.fromBuild),
        field("toBuild", &S::toBuild, defaults.toBuild), field("bumpKind", &S::bumpKind, defaults.bumpKind),
        field("section", &S::section, defaults.section), field("summary", &S::summary, defaults.summary),
        field("details", &S::details, defaults.details),
        field("summary_i18n", &S::summaryI18n, defaults.summaryI18n),
        field("details_i18n", &S::detailsI18n, defaults.detailsI18n),
        field("gitCommit", &S::gitCommit, defaults.gitCommit));
    return table;
}

} // namespace

std::string VornReleaseLogRecord::id() const
{
    // Two records that agree in these four parts share an id, even if their section or summary
    // differs.
    return timestamp + "-" + app + "-" + toVersion + "-" + std::to_string(toBuild);
}

std::string VornReleaseLogRecord::shortDate() const
{
    // Ten characters, not ten bytes: a stamp is normally ASCII, but a cut must not split a character.
    std::size_t end = 0;
    for (int characters = 0; characters < 10 && end < timestamp.size(); ++characters) {
        ++end;
        // UTF-8 continuation bytes have the form 10xxxxxx, so they are taken along with their lead
        // byte. "2024-05-17T08:00" gives "2024-05-17"; a two-byte character among the first ten
        // makes the cut fall at byte 11.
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
    json = VornJsonFields::write(record, releaseLogRecordFields());
}

void from_json(const nlohmann::json& json, VornReleaseLogRecord& record)
{
    // The whole record is replaced, so nothing of its earlier contents survives for keys the JSON
    // lacks.
    record = VornJsonFields::read(json, releaseLogRecordFields());
}
