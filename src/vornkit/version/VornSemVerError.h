/*
 * Declares an error that carries a case together with the texts and the kind behind it, so a
 * caller can branch on the case and still show a finished message. Objects come from the
 * factories, as the constructor is private, and which accessors hold something useful depends on
 * the case.
 */
#pragma once

#include <string>

#include "vornkit/core/VornError.h"
#include "vornkit/version/VornSemVer.h"

// A version text or release step that the policy refuses. The texts are English in every interface language.
class VornSemVerError : public VornError {
public:
    // A new case needs a row in the message table and a factory of its own.
    enum class Case { invalidFormat, downgradeNotAllowed, multiStepJumpBlocked, unexpectedBumpKind };

    [[nodiscard]] static VornSemVerError invalidFormat(std::string input);
    [[nodiscard]] static VornSemVerError downgradeNotAllowed(std::string from, std::string to);
    [[nodiscard]] static VornSemVerError multiStepJumpBlocked(std::string from, std::string to);
    [[nodiscard]] static VornSemVerError unexpectedBumpKind(VornVersionBumpKind expected, std::string from,
                                                            std::string to);

    [[nodiscard]] Case errorCase() const noexcept { return m_case; }
    // Empty unless the case is `invalidFormat`; the reference lasts as long as this error.
    [[nodiscard]] const std::string& input() const noexcept { return m_input; }
    // `from` and `to` are filled for the three step cases and empty for `invalidFormat`.
    [[nodiscard]] const std::string& from() const noexcept { return m_from; }
    [[nodiscard]] const std::string& to() const noexcept { return m_to; }
    // Has a meaning only for `unexpectedBumpKind`; the other cases give `build`.
    [[nodiscard]] VornVersionBumpKind expectedKind() const noexcept { return m_kind; }

    [[nodiscard]] std::string description() const override;

    bool operator==(const VornSemVerError& other) const;

private:
    VornSemVerError(Case errorCase, std::string input, std::string from, std::string to, VornVersionBumpKind kind);
    // Static because the constructor calls it for the base class, before the members exist.
    [[nodiscard]] static std::string text(Case errorCase, const std::string& input, const std::string& from,
                                          const std::string& to, VornVersionBumpKind kind);

    Case m_case;
    std::string m_input;
    std::string m_from;
    std::string m_to;
    VornVersionBumpKind m_kind = VornVersionBumpKind::build;
};
