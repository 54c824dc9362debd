#include "kelo/core/services/EnvDiffEntry.h"

#include "vornkit/utilities/VornUnicodeText.h"

namespace {

bool sameOptionalText(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a || VornUnicodeText::canonicallyEqual(*a, *b);
}

constexpr std::pair<EnvDiffStatus, std::string_view> statusNames[] = {
    {EnvDiffStatus::added, "added"},
    {EnvDiffStatus::removed, "removed"},
    {EnvDiffStatus::changed, "changed"},
    {EnvDiffStatus::unchanged, "unchanged"},
};

} // namespace

std::string_view rawValue(EnvDiffStatus status) noexcept
{
    for (const auto& [candidate, name] : statusNames) {
        if (candidate == status) {
            return name;
        }
    }
    return "unchanged"; // unreachable
}

std::optional<EnvDiffStatus> envDiffStatusFromRaw(std::string_view text) noexcept
{
    for (const auto& [status, name] : statusNames) {
        if (name == text) {
            return status;
        }
    }
    return std::nullopt;
}

bool EnvDiffEntry::operator==(const EnvDiffEntry& other) const
{
    return VornUnicodeText::canonicallyEqual(key, other.key) && sameOptionalText(vaultValue, other.vaultValue) &&
           sameOptionalText(diskValue, other.diskValue) && status == other.status;
}
