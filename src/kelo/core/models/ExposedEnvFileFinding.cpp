/*
 * Builds a finding in one place, so that its id is derived from the file's path.
 */
#include "kelo/core/models/ExposedEnvFileFinding.h"

#include <utility>

ExposedEnvFileFinding ExposedEnvFileFinding::make(std::filesystem::path fileURL, std::string displayPath,
                                                  std::int64_t keyCount, std::vector<std::string> secretKeyNames,
                                                  std::optional<TimePoint> modifiedAt)
{
    ExposedEnvFileFinding finding;
    // Must come before the next step moves the path away, after which its text can't be relied on.
    finding.id = fileURL.string();
    finding.fileURL = std::move(fileURL);
    finding.displayPath = std::move(displayPath);
    finding.keyCount = keyCount;
    finding.secretKeyNames = std::move(secretKeyNames);
    finding.modifiedAt = modifiedAt;
    return finding;
}
