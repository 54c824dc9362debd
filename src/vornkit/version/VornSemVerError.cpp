/*
 * Turns a refused version text or release step into an error whose message comes from a table with
 * one row per case. Named factories fill in the values their case uses and leave the others empty,
 * with `build` as the filler kind. One function produces the text both for the base class at
 * construction and for later descriptions, so the two agree.
 */
#include "vornkit/version/VornSemVerError.h"

#include <array>
#include <utility>

#include "vornkit/core/VornErrorTable.h"

namespace {

using SemVerErrorCase = VornSemVerError::Case;
using SemVerErrorRow = VornErrorCaseRow<SemVerErrorCase>;

// One English text per case, for the log and the user alike, in every interface language. {input} is the refused
// text, {from} and {to} the versions of a step, {kind} the step that was asked for.
constexpr std::array<SemVerErrorRow, 4> semVerErrorRows {{
    {SemVerErrorCase::invalidFormat, "invalidFormat", "",
     "Invalid SemVer 2.0.0 string: '{input}' (expected MAJOR.MINOR.PATCH).", ""},
    {SemVerErrorCase::downgradeNotAllowed, "downgradeNotAllowed", "", "Version downgrade blocked: {from} -> {to}.", ""},
    {SemVerErrorCase::multiStepJumpBlocked, "multiStepJumpBlocked", "",
     "Multi-step version jump blocked by ZarquelOn policy: {from} -> {to}. Only +1 increments are permitted.", ""},
    {SemVerErrorCase::unexpectedBumpKind, "unexpectedBumpKind", "",
     "Transition {from} -> {to} does not match requested '{kind}' bump.", ""},
}};
// Evaluated at compile time, so a table that fails the check stops the build.
static_assert(vornErrorTableIsWhole(semVerErrorRows));

} // namespace

// The base class is initialised before the members, so `text` reads the strings while they still
// hold their values; only then are they moved into the members.
VornSemVerError::VornSemVerError(Case errorCase, std::string input, std::string from, std::string to,
                                 VornVersionBumpKind kind)
    : VornError(text(errorCase, input, from, to, kind)), m_case(errorCase), m_input(std::move(input)),
      m_from(std::move(from)), m_to(std::move(to)), m_kind(kind)
{
}

VornSemVerError VornSemVerError::invalidFormat(std::string input)
{
    return VornSemVerError(Case::invalidFormat, std::move(input), {}, {}, VornVersionBumpKind::build);
}

VornSemVerError VornSemVerError::downgradeNotAllowed(std::string from, std::string to)
{
    return VornSemVerError(Case::downgradeNotAllowed, {}, std::move(from), std::move(to), VornVersionBumpKind::build);
}

VornSemVerError VornSemVerError::multiStepJumpBlocked(std::string from, std::string to)
{
    return VornSemVerError(Case::multiStepJumpBlocked, {}, std::move(from), std::move(to), VornVersionBumpKind::build);
}

// The one factory that passes on a real kind: the step that was asked for, not the one the two
// versions amount to.
VornSemVerError VornSemVerError::unexpectedBumpKind(VornVersionBumpKind expected, std::string from, std::string to)
{
    return VornSemVerError(Case::unexpectedBumpKind, {}, std::move(from), std::move(to), expected);
}

std::string VornSemVerError::description() const
{
    return text(m_case, m_input, m_from, m_to, m_kind);
}

// The kind is compared only for `unexpectedBumpKind`, since in the other cases it is a filler that
// says nothing about the error.
bool VornSemVerError::operator==(const VornSemVerError& other) const
{
    return m_case == other.m_case && m_input == other.m_input && m_from == other.m_from && m_to == other.m_to &&
           (m_case != Case::unexpectedBumpKind || m_kind == other.m_kind);
}

std::string VornSemVerError::text(Case errorCase, const std::string& input, const std::string& from,
                                  const std::string& to, VornVersionBumpKind kind)
{
    // All four values are offered for every case, and the row's placeholders decide which are
    // used: `downgradeNotAllowed` names only {from} and {to}.
    return vornErrorLogLine(vornErrorRow<SemVerErrorCase>(semVerErrorRows, errorCase),
                            {{"input", input}, {"from", from}, {"to", to}, {"kind", rawValue(kind)}});
}
