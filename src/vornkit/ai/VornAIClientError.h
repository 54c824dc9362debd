#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vornkit/core/VornError.h"
#include "vornkit/language/VornLanguage.h"

// Every failure of a chat request that the chat client itself detects. Transport failures stay VornHttpError.
class VornAIClientError : public VornError {
public:
    enum class Kind { appBudgetExceeded, insufficientCredits, httpError, invalidEndpoint, missingAPIKey, emptyResponse };
    // Texts from a server (message, detail, app) keep at most this many characters and bytes, with control
    // characters made blanks and invalid UTF-8 dropped.
    static constexpr std::size_t maximumMessageCharacters = 300;
    static constexpr std::size_t maximumMessageBytes = 4096;

    [[nodiscard]] static std::string boundedServerText(std::string_view text);

    [[nodiscard]] static VornAIClientError appBudgetExceeded(std::optional<std::string> app, std::optional<std::string> detail);
    [[nodiscard]] static VornAIClientError insufficientCredits(std::optional<std::string> detail);
    [[nodiscard]] static VornAIClientError httpError(int statusCode, std::string message);
    [[nodiscard]] static VornAIClientError invalidEndpoint();
    [[nodiscard]] static VornAIClientError missingAPIKey();
    [[nodiscard]] static VornAIClientError emptyResponse();

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] const std::optional<std::string>& app() const noexcept { return m_app; }
    [[nodiscard]] const std::optional<std::string>& detail() const noexcept { return m_detail; }
    [[nodiscard]] int statusCode() const noexcept { return m_statusCode; }
    [[nodiscard]] const std::string& message() const noexcept { return m_message; }

    [[nodiscard]] std::string localizedDescription(VornLanguage language) const;
    [[nodiscard]] std::string description() const override;

    bool operator==(const VornAIClientError& other) const;

private:
    VornAIClientError(Kind kind, std::optional<std::string> app, std::optional<std::string> detail, int statusCode,
                      std::string message);

    Kind m_kind;
    std::optional<std::string> m_app;
    std::optional<std::string> m_detail;
    int m_statusCode = 0;
    std::string m_message;
};
