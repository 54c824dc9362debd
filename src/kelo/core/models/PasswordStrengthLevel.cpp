/*
 * Converts a strength level to and from its other forms: a score, a stored name and a title. The
 * names are spelled out only in rawValue; fromRaw searches through it, and the JSON functions use
 * the two, so writing and reading can't drift apart.
 */
#include "kelo/core/models/PasswordStrengthLevel.h"

#include <nlohmann/json.hpp>

#include "vornkit/json/VornJson.h"
#include "vornkit/language/VornText.h"

namespace {

// Each constant is the lowest score of its level. They must rise in this order for the checks in
// passwordStrengthLevelForScore to work.
constexpr std::int64_t weakFromScore = 25;
constexpr std::int64_t fairFromScore = 50;
constexpr std::int64_t strongFromScore = 72;
constexpr std::int64_t fortressFromScore = 90;

} // namespace

// These names end up in JSON, so renaming one makes records stored under the old name fail to
// decode.
std::string_view rawValue(PasswordStrengthLevel level) noexcept
{
    switch (level) {
    case PasswordStrengthLevel::critical:
        return "critical";
    case PasswordStrengthLevel::weak:
        return "weak";
    case PasswordStrengthLevel::fair:
        return "fair";
    case PasswordStrengthLevel::strong:
        return "strong";
    case PasswordStrengthLevel::fortress:
        return "fortress";
    }
    return "critical"; // unreachable
}

// Tries each listed level in turn, so a new level is found only once it is also in
// passwordStrengthLevelAllCases.
std::optional<PasswordStrengthLevel> PasswordStrengthLevels::fromRaw(std::string_view raw) noexcept
{
    for (const PasswordStrengthLevel level : passwordStrengthLevelAllCases) {
        if (rawValue(level) == raw) {
            return level;
        }
    }
    return std::nullopt;
}

// Checks the bounds from the lowest up, each relying on the earlier ones having failed: 71 passes
// 25 and 50 but is below 72, hence fair. Any score is accepted: -5 gives critical and 150 gives
// fortress.
PasswordStrengthLevel passwordStrengthLevelForScore(std::int64_t score) noexcept
{
    if (score < weakFromScore) {
        return PasswordStrengthLevel::critical;
    }
    if (score < fairFromScore) {
        return PasswordStrengthLevel::weak;
    }
    if (score < strongFromScore) {
        return PasswordStrengthLevel::fair;
    }
    if (score < fortressFromScore) {
        return PasswordStrengthLevel::strong;
    }
    return PasswordStrengthLevel::fortress;
}

std::string title(PasswordStrengthLevel level, VornLanguage language)
{
    switch (level) {
    case PasswordStrengthLevel::critical:
        return vornText("Critical", "Kritik", language);
    case PasswordStrengthLevel::weak:
        return vornText("Weak", "Zayıf", language);
    case PasswordStrengthLevel::fair:
        return vornText("Fair", "Orta", language);
    case PasswordStrengthLevel::strong:
        return vornText("Strong", "Güçlü", language);
    case PasswordStrengthLevel::fortress:
        return vornText("Fortress", "Kale", language);
    }
    return {}; // unreachable
}

void to_json(nlohmann::json& json, PasswordStrengthLevel level)
{
    json = std::string(rawValue(level));
}

void from_json(const nlohmann::json& json, PasswordStrengthLevel& level)
{
    const auto parsed = PasswordStrengthLevels::fromRaw(VornJson::asString(json, "level"));
    // Throwing before the assignment leaves the caller's level untouched.
    if (!parsed) {
        throw VornJson::Error("level", "not a strength level");
    }
    level = *parsed;
}
