/*
 * Reads, writes, bumps and compares three-part versions and decides whether a release step is
 * allowed. Text passes through a strict split and a per-part reader, and then through the
 * constructor that raises negative parts to 0; JSON goes through a field table and skips that
 * constructor, so negative parts can occur in decoded values. The transition check builds on the
 * ordering and on the bump itself: the one accepted target is exactly what the bump returns, and
 * the rest of the check only picks the error to throw.
 */
#include "vornkit/version/VornSemVer.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "vornkit/core/VornEnumFromRaw.h"
#include "vornkit/json/VornJsonFields.h"
#include "vornkit/utilities/VornPlainText.h"
#include "vornkit/version/VornSemVerError.h"

namespace {

// One part: an optional single sign, then one or more ASCII digits, fitting 64 bits and not negative.
std::optional<std::int64_t> readPart(std::string_view piece)
{
    bool negative = false;
    // The sign is taken off by hand because std::from_chars does not accept a leading "+".
    if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
        negative = piece.front() == '-';
        piece.remove_prefix(1);
    }
    // Requiring digits only also refuses a second sign: in "+-1" std::from_chars would otherwise
    // take the "-1".
    if (piece.empty() || !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // A number too large for 64 signed bits, such as 9223372036854775808, ends here with an
    // out-of-range error.
    if (error != std::errc() || end != piece.data() + piece.size()) {
        return std::nullopt;
    }
    // "-0" passes as 0, "-1" is refused.
    if (negative && value != 0) {
        return std::nullopt;
    }
    return value;
}

// How far `to` lies beyond `from`, exact for every pair where `to` is larger (the true difference fits 64
// unsigned bits even when decoded parts are negative).
std::uint64_t growth(std::int64_t from, std::int64_t to)
{
    // Unsigned subtraction wraps instead of overflowing: from -1 to the largest part gives 2^63,
    // which a signed result could not hold.
    return static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
}

// Bumping the largest part there is keeps it (no overflow into negative numbers).
std::int64_t plusOne(std::int64_t part)
{
    return part == std::numeric_limits<std::int64_t>::max() ? part : part + 1;
}

} // namespace

// These texts are also the stored JSON form, so changing one makes values saved earlier
// unreadable.
std::string_view rawValue(VornVersionBumpKind kind) noexcept
{
    switch (kind) {
    case VornVersionBumpKind::build:
        return "build";
    case VornVersionBumpKind::patch:
        return "patch";
    case VornVersionBumpKind::minor:
        return "minor";
    case VornVersionBumpKind::major:
        return "major";
    }
    // Reached only by a value outside the four enumerators, such as one made by a cast.
    return "build";
}

std::optional<VornVersionBumpKind> vornVersionBumpKindFromRaw(std::string_view text) noexcept
{
    // A new kind has to be added to this list as well as to `rawValue`, or its text would be
    // written but not read back.
    return vornEnumFromRaw<VornVersionBumpKind>(
        {VornVersionBumpKind::build, VornVersionBumpKind::patch, VornVersionBumpKind::minor,
         VornVersionBumpKind::major}, text,
        [](VornVersionBumpKind value) { return rawValue(value); });
}

void to_json(nlohmann::json& json, const VornVersionBumpKind& kind)
{
    json = std::string(rawValue(kind));
}

void from_json(const nlohmann::json& json, VornVersionBumpKind& kind)
{
    const std::string text = VornJson::asString(json, "bump kind");
    const auto parsed = vornVersionBumpKindFromRaw(text);
    if (!parsed) {
        throw VornJson::Error("bump kind", "unknown bump kind");
    }
    // Assigned only after the text was recognised, so a throw leaves the caller's value as it was.
    kind = *parsed;
}

VornSemVer::VornSemVer(std::int64_t majorPart, std::int64_t minorPart, std::int64_t patchPart)
    : major(std::max<std::int64_t>(majorPart, 0)), minor(std::max<std::int64_t>(minorPart, 0)),
      patch(std::max<std::int64_t>(patchPart, 0))
{
}

std::optional<VornSemVer> VornSemVer::fromText(std::string_view text)
{
    std::string_view rest = VornPlainText::trimASCIIWhitespace(text);
    // Only one letter is dropped, and no white space after it: "vv1.2.3" and "v 1.2.3" both fail
    // later in `readPart`.
    if (!rest.empty() && (rest.front() == 'v' || rest.front() == 'V')) {
        rest.remove_prefix(1);
    }
    std::vector<std::string_view> pieces;
    // Empty pieces are kept so that stray dots are refused: "1..3" yields an empty middle piece
    // that `readPart` rejects, and "1.2.3." yields four pieces.
    while (true) {
        const auto dot = rest.find('.');
        pieces.push_back(rest.substr(0, dot));
        if (dot == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(dot + 1);
    }
    if (pieces.size() != 3) {
        return std::nullopt;
    }
    const auto majorPart = readPart(pieces[0]);
    const auto minorPart = readPart(pieces[1]);
    const auto patchPart = readPart(pieces[2]);
    if (!majorPart || !minorPart || !patchPart) {
        return std::nullopt;
    }
    return VornSemVer(*majorPart, *minorPart, *patchPart);
}

VornSemVer VornSemVer::parse(std::string_view text)
{
    if (auto version = fromText(text)) {
        return *version;
    }
    throw VornSemVerError::invalidFormat(std::string(text));
}

std::string VornSemVer::description() const
{
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

// Parts below the bumped one go back to 0: 1.4.2 becomes 1.4.3, 1.5.0 or 2.0.0. These results pass
// through the constructor, so a negative decoded part comes out as 0, while `build` returns the
// version untouched.
VornSemVer VornSemVer::bumped(VornVersionBumpKind kind) const
{
    switch (kind) {
    case VornVersionBumpKind::build:
        return *this;
    case VornVersionBumpKind::patch:
        return VornSemVer(major, minor, plusOne(patch));
    case VornVersionBumpKind::minor:
        return VornSemVer(major, plusOne(minor), 0);
    case VornVersionBumpKind::major:
        return VornSemVer(plusOne(major), 0, 0);
    }
    return *this;
}

void VornSemVer::validateTransition(const VornSemVer& from, const VornSemVer& to, VornVersionBumpKind kind)
{
    // This has to come first: the steps below measure growth, which has a meaning only when `to`
    // is not smaller.
    if (to < from) {
        throw VornSemVerError::downgradeNotAllowed(from.description(), to.description());
    }
    // For `build` the bump changes nothing, so only an equal version passes.
    if (to == from.bumped(kind)) {
        return;
    }
    // Only the highest part that differs is measured. 1.2.3 to 1.4.0 is a multi-step jump (minor
    // grows by 2), but 1.2.3 to 2.5.0 is not, as major grows by 1 and the minor part no longer
    // counts.
    const bool multiStep = (to.major > from.major && growth(from.major, to.major) >= 2) ||
                           (to.major == from.major && to.minor > from.minor && growth(from.minor, to.minor) >= 2) ||
                           (to.major == from.major && to.minor == from.minor && to.patch > from.patch &&
                            growth(from.patch, to.patch) >= 2);
    if (multiStep) {
        throw VornSemVerError::multiStepJumpBlocked(from.description(), to.description());
    }
    // Left over are single steps of another kind (1.2.3 to 1.3.0 when `patch` was asked), lower
    // parts that were not reset (1.2.3 to 2.5.0 for `major`) and, normally, an unchanged version
    // for any kind but `build`.
    throw VornSemVerError::unexpectedBumpKind(kind, from.description(), to.description());
}

namespace {

// Decoding keeps the parts as they are.
const auto& semVerFields()
{
    using VornJsonFields::field;
    using S = VornSemVer;
    // Built once, on the first call, and shared by reading and writing, so the member names can't
    // drift apart.
    static const auto table = VornJsonFields::table<S>("version", field("major", &S::major),
                                                       field("minor", &S::minor), field("patch", &S::patch));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const VornSemVer& version)
{
    json = VornJsonFields::write(version, semVerFields());
}

void from_json(const nlohmann::json& json, VornSemVer& version)
{
    // The whole value is read before the assignment, so an error leaves `version` unchanged.
    version = VornJsonFields::read(json, semVerFields());
}
