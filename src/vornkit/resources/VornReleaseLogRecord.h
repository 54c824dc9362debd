#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "vornkit/language/VornLanguage.h"

// One entry of the release log ("release-log.jsonl"): one release step of one app of the suite. Every key is
// optional when read (absent or null takes the default below); a present key of the wrong type fails the
// whole record. Writing always gives all thirteen keys.
struct VornReleaseLogRecord {
    std::string timestamp;
    std::string app;
    std::string fromVersion = "0.0.0";
    std::string toVersion = "1.0.0";
    std::int64_t fromBuild = 0;
    std::int64_t toBuild = 100;
    std::string bumpKind = "patch";
    std::string section = "Changed";
    std::string summary;
    std::vector<std::string> details;
    std::map<std::string, std::string> summaryI18n;               // JSON key "summary_i18n"
    std::map<std::string, std::vector<std::string>> detailsI18n;  // JSON key "details_i18n"
    std::string gitCommit;

    // timestamp-app-toVersion-toBuild
    [[nodiscard]] std::string id() const;
    // The first ten characters of the timestamp (its date), or the whole stamp when shorter.
    [[nodiscard]] std::string shortDate() const;

    // The text for `language`: its own non-empty entry, then (for pt-PT and zh-Hant) the parent language's,
    // then English's, else `summary` / `details`.
    [[nodiscard]] std::string localizedSummary(VornLanguage language) const;
    [[nodiscard]] std::vector<std::string> localizedDetails(VornLanguage language) const;

    bool operator==(const VornReleaseLogRecord&) const = default;
};

void to_json(nlohmann::json& json, const VornReleaseLogRecord& record);
// Throws VornJson::Error for a value of the wrong type or a document that is not an object.
void from_json(const nlohmann::json& json, VornReleaseLogRecord& record);
