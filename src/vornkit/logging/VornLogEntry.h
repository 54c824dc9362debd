#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "vornkit/logging/VornLogLevel.h"

// One line of the runtime log. `message` is stored already redacted.
struct VornLogEntry {
    std::string id;        // upper-case canonical UUID
    std::string timestamp; // "2026-01-02T03:04:05.678Z"
    VornLogLevel level = VornLogLevel::info;
    std::string category;
    std::string message;
    std::string version;
    std::string build;

    // The file line without its line feed: a compact JSON object with sorted keys, "/" written as "\/",
    // control characters escaped, other characters as UTF-8 (invalid sequences become U+FFFD).
    [[nodiscard]] std::string jsonLine() const;
    // The entry of one line: all seven keys present as strings, the level one of the four texts.
    [[nodiscard]] static std::optional<VornLogEntry> fromJsonLine(std::string_view line);
    // "[timestamp] [LABEL] [vVERSION#BUILD] [category] message"
    [[nodiscard]] std::string plainTextLine() const;

    bool operator==(const VornLogEntry&) const = default;
};

void to_json(nlohmann::json& json, const VornLogEntry& entry);
// Every key required; throws VornJson::Error otherwise.
void from_json(const nlohmann::json& json, VornLogEntry& entry);
