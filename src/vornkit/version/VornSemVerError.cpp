#include "vornkit/version/VornSemVerError.h"

#include <utility>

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

VornSemVerError VornSemVerError::unexpectedBumpKind(VornVersionBumpKind expected, std::string from, std::string to)
{
    return VornSemVerError(Case::unexpectedBumpKind, {}, std::move(from), std::move(to), expected);
}

std::string VornSemVerError::description() const
{
    return text(m_case, m_input, m_from, m_to, m_kind);
}

bool VornSemVerError::operator==(const VornSemVerError& other) const
{
    return m_case == other.m_case && m_input == other.m_input && m_from == other.m_from && m_to == other.m_to &&
           (m_case != Case::unexpectedBumpKind || m_kind == other.m_kind);
}

std::string VornSemVerError::text(Case errorCase, const std::string& input, const std::string& from,
                                  const std::string& to, VornVersionBumpKind kind)
{
    switch (errorCase) {
    case Case::invalidFormat:
        return "Invalid SemVer 2.0.0 string: '" + input + "' (expected MAJOR.MINOR.PATCH).";
    case Case::downgradeNotAllowed:
        return "Version downgrade blocked: " + from + " -> " + to + ".";
    case Case::multiStepJumpBlocked:
        return "Multi-step version jump blocked by ZarquelOn policy: " + from + " -> " + to +
               ". Only +1 increments are permitted.";
    case Case::unexpectedBumpKind:
        return "Transition " + from + " -> " + to + " does not match requested '" + std::string(rawValue(kind)) +
               "' bump.";
    }
    return {};
}
