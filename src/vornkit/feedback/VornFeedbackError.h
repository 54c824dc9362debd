#pragma once

#include <string>
#include <string_view>

#include "vornkit/core/VornError.h"
#include "vornkit/language/VornLanguage.h"

// Every failure of a feedback submission: the form's checks, the transport, and a reply the service refused.
class VornFeedbackError : public VornError {
public:
    // The feedback site the texts name (the service's default host).
    static constexpr std::string_view serviceHost = "zarquelon.com";

    enum class Kind {
        tooManyScreenshots, // number: the allowed count
        screenshotTooLarge, // number: the allowed size in MB
        serverRejected,     // detail: the service's message, or "HTTP <status>"
        networkFailure,     // detail: why the exchange failed
        invalidEndpoint,
        invalidEmail,
        messageTooShort,
    };

    [[nodiscard]] static VornFeedbackError tooManyScreenshots(int max);
    [[nodiscard]] static VornFeedbackError screenshotTooLarge(int maxMB);
    [[nodiscard]] static VornFeedbackError serverRejected(std::string detail);
    [[nodiscard]] static VornFeedbackError networkFailure(std::string detail);
    [[nodiscard]] static VornFeedbackError invalidEndpoint();
    [[nodiscard]] static VornFeedbackError invalidEmail();
    [[nodiscard]] static VornFeedbackError messageTooShort();

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] int number() const noexcept { return m_number; }
    [[nodiscard]] const std::string& detail() const noexcept { return m_detail; }

    [[nodiscard]] std::string localizedDescription(VornLanguage language) const;
    // In the current interface language.
    [[nodiscard]] std::string description() const override;

    bool operator==(const VornFeedbackError& other) const
    {
        return m_kind == other.m_kind && m_number == other.m_number && m_detail == other.m_detail;
    }

private:
    VornFeedbackError(Kind kind, int number, std::string detail);

    Kind m_kind;
    int m_number = 0;
    std::string m_detail;
};
