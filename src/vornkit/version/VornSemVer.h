#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

// The kinds of release step, in order. Stored as the case name.
enum class VornVersionBumpKind { build, patch, minor, major };

[[nodiscard]] std::string_view rawValue(VornVersionBumpKind kind) noexcept;
// Exactly one of "build", "patch", "minor", "major"; nothing otherwise.
[[nodiscard]] std::optional<VornVersionBumpKind> vornVersionBumpKindFromRaw(std::string_view text) noexcept;
void to_json(nlohmann::json& json, const VornVersionBumpKind& kind);
// Throws VornJson::Error for anything but the four texts.
void from_json(const nlohmann::json& json, VornVersionBumpKind& kind);

// A version of three non-negative parts with the suite's release policy: a release never goes backwards and
// moves by exactly one step of the kind it asks for. Texts with pre-release or build suffixes are refused.
struct VornSemVer {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;

    VornSemVer() = default;
    // Negative parts are stored as 0. (Decoding from JSON keeps parts as they are.)
    VornSemVer(std::int64_t majorPart, std::int64_t minorPart, std::int64_t patchPart);

    // Lenient reading: trimmed, one leading "v" or "V" dropped, exactly three "."-separated base-10 parts, each
    // with an optional sign, not negative and within 64 bits; leading zeros allowed. Nothing otherwise.
    [[nodiscard]] static std::optional<VornSemVer> fromText(std::string_view text);
    // As fromText; throws VornSemVerError (invalidFormat, carrying the input untrimmed) instead of nothing.
    [[nodiscard]] static VornSemVer parse(std::string_view text);

    // "1.4.0"
    [[nodiscard]] std::string description() const;
    [[nodiscard]] VornSemVer bumped(VornVersionBumpKind kind) const;

    // Nothing when `to` is `from` moved by exactly one step of `kind`; else throws VornSemVerError:
    // downgradeNotAllowed, multiStepJumpBlocked or unexpectedBumpKind.
    static void validateTransition(const VornSemVer& from, const VornSemVer& to, VornVersionBumpKind kind);

    bool operator==(const VornSemVer&) const = default;
    std::strong_ordering operator<=>(const VornSemVer&) const = default;
};

void to_json(nlohmann::json& json, const VornSemVer& version);
// All three members required and integer; throws VornJson::Error otherwise.
void from_json(const nlohmann::json& json, VornSemVer& version);
