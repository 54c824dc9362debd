#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vornkit/core/VornError.h"
#include "vornkit/language/VornLanguage.h"

// Every failure of the credits account that is not a transport error (VornHttpError) or a reply that does not
// decode (VornJson::Error).
class VornCreditsError : public VornError {
public:
    enum class Kind {
        insufficientCredits,
        serverError,
        signInFailed,
        invalidGatewayURL,
        notSignedIn,
        unauthorized,
        signInTimedOut,
        signInCancelled,
    };
    // Texts from a server or a browser callback are cut to this many bytes (on a character boundary) before
    // they reach the user.
    static constexpr std::size_t maximumMessageBytes = 300;

    [[nodiscard]] static VornCreditsError insufficientCredits(std::optional<std::int64_t> availableMicros);
    // `message` is made plain (control characters become blanks) and bounded.
    [[nodiscard]] static VornCreditsError serverError(int status, std::string_view message);
    [[nodiscard]] static VornCreditsError signInFailed(std::string_view message);
    [[nodiscard]] static VornCreditsError invalidGatewayURL();
    [[nodiscard]] static VornCreditsError notSignedIn();
    [[nodiscard]] static VornCreditsError unauthorized();
    [[nodiscard]] static VornCreditsError signInTimedOut();
    [[nodiscard]] static VornCreditsError signInCancelled();

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] int status() const noexcept { return m_status; }
    [[nodiscard]] const std::string& message() const noexcept { return m_message; }
    [[nodiscard]] std::optional<std::int64_t> availableMicros() const noexcept { return m_availableMicros; }

    [[nodiscard]] std::string localizedDescription(VornLanguage language) const;
    [[nodiscard]] std::string description() const override;

    bool operator==(const VornCreditsError& other) const;

private:
    VornCreditsError(Kind kind, int status, std::string message, std::optional<std::int64_t> availableMicros);

    Kind m_kind;
    int m_status = 0;
    std::string m_message;
    std::optional<std::int64_t> m_availableMicros;
};

// A server or callback text made fit to show (`VornPlainText::shownServerText`), a message's length by default.
[[nodiscard]] std::string vornCreditsPlainText(std::string_view text,
                                               std::size_t maximumBytes = VornCreditsError::maximumMessageBytes);
