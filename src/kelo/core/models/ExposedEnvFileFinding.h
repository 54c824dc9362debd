#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A .env file found in the workspace that keeps variables in plain text. Made by the workspace scan and carried
// unchanged through the audit; in memory only, never encoded. Identified by its path.
struct ExposedEnvFileFinding {
    using TimePoint = std::chrono::system_clock::time_point;

    std::string id; // the path of `fileURL`, set by `make`
    std::filesystem::path fileURL;
    std::string displayPath;
    std::int64_t keyCount = 0;
    std::vector<std::string> secretKeyNames;
    std::optional<TimePoint> modifiedAt;

    // Stores the arguments and sets `id` to the file's path as plain text (never percent-encoded).
    [[nodiscard]] static ExposedEnvFileFinding make(std::filesystem::path fileURL, std::string displayPath,
                                                    std::int64_t keyCount, std::vector<std::string> secretKeyNames,
                                                    std::optional<TimePoint> modifiedAt);

    bool operator==(const ExposedEnvFileFinding&) const = default;
};
