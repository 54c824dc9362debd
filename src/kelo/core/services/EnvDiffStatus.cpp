/*
 * Maps diff statuses to their raw texts and back by scanning one shared table, so both directions
 * keep the same spellings.
 */
#include "kelo/core/services/EnvDiffStatus.h"

#include <utility>

namespace {

constexpr std::pair<EnvDiffStatus, std::string_view> envDiffStatusNames[] = {
    {EnvDiffStatus::added, "added"},
    {EnvDiffStatus::removed, "removed"},
    {EnvDiffStatus::changed, "changed"},
    {EnvDiffStatus::unchanged, "unchanged"},
};

} // namespace

// The view points into a string literal, so it stays valid for the whole run.
std::string_view rawValue(EnvDiffStatus status) noexcept
{
    for (const auto& [candidate, name] : envDiffStatusNames) {
        if (candidate == status) {
            return name;
        }
    }
    return "unchanged"; // unreachable
}

// Matches byte for byte: "Added" or an empty text gives nothing.
std::optional<EnvDiffStatus> EnvDiffStatuses::fromRaw(std::string_view text) noexcept
{
    for (const auto& [status, name] : envDiffStatusNames) {
        if (name == text) {
            return status;
        }
    }
    return std::nullopt;
}
