/*
 * Builds the chat client's errors and words them for the log and for the user. Callers go through
 * the static factories, which shorten any text from a server before the private constructor stores
 * it. The constructor makes the log line at once from the table row and the status; the user's
 * text is put together from the stored fields only when a description is asked for. App, detail
 * and message are therefore kept in the error but stay out of the log line.
 */
#include "vornkit/ai/VornAIClientError.h"

#include <array>

#include "vornkit/ai/VornAICreditsGateway.h"
#include "vornkit/ai/VornAIText.h"
#include "vornkit/core/VornErrorTable.h"
#include "vornkit/localization/VornGraphemeText.h"
#include "vornkit/language/VornText.h"
#include "vornkit/utilities/VornPlainText.h"

namespace {

using AIErrorKind = VornAIClientError::Kind;
using AIErrorRow = VornErrorCaseRow<AIErrorKind>;

// {host} is the credits portal, {app} the app's name (or "This app"), {status} and {message} an HTTP reply's.
// A detail from the server follows every text in parentheses.
constexpr std::array<AIErrorRow, 6> aiClientErrorRows {{
    {AIErrorKind::appBudgetExceeded, "appBudgetExceeded", "app budget exceeded",
     "{app} reached its ZarquelOn credit spending limit. Increase or remove the limit from the Credits menu or "
     "{host}/en/usage, or switch to your own API key / local Ollama.",
     "{app} için belirlediğiniz ZarquelOn kredi harcama limitine ulaşıldı. Üst çubuktaki Kredi menüsünden veya "
     "{host}/kullanim sayfasından limiti artırabilir ya da kendi API anahtarınıza / yerel Ollama'ya geçebilirsiniz."},
    {AIErrorKind::insufficientCredits, "insufficientCredits", "insufficient credits",
     "Insufficient ZarquelOn Credits. Top up at {host}/en/credits or switch to your own API key / local Ollama.",
     "ZarquelOn Krediniz yetersiz. {host}/kredi üzerinden kredi yükleyebilir veya kendi API anahtarınıza / yerel "
     "Ollama'ya geçebilirsiniz."},
    {AIErrorKind::httpError, "httpError", "HTTP error {status}", "HTTP {status}: {message}",
     "HTTP {status}: {message}"},
    {AIErrorKind::invalidEndpoint, "invalidEndpoint", "invalid endpoint", "Invalid AI endpoint URL.",
     "Geçersiz AI uç noktası adresi."},
    {AIErrorKind::missingAPIKey, "missingAPIKey", "missing API key",
     "API key or ZarquelOn credit token is required for this provider.",
     "Bu sağlayıcı için API anahtarı veya ZarquelOn kredi jetonu gereklidir."},
    {AIErrorKind::emptyResponse, "emptyResponse", "empty response", "Provider returned an empty response.",
     "Sağlayıcı boş yanıt döndürdü."},
}};
static_assert(vornErrorTableIsWhole(aiClientErrorRows));

// The constructor and localizedDescription both look up their row here, so the log line and the
// user's text of one kind come from the same entry.
[[nodiscard]] const AIErrorRow& aiClientErrorRow(AIErrorKind kind)
{
    return vornErrorRow<AIErrorKind>(aiClientErrorRows, kind);
}

} // namespace

// Only the status is passed to the log line: for httpError with 402, {status} in the row's log
// text becomes 402, behind the "AI: " prefix. Kinds without an HTTP status pass 0, and their log
// texts do not mention it.
VornAIClientError::VornAIClientError(Kind kind, std::optional<std::string> app, std::optional<std::string> detail,
                                     int statusCode, std::string message)
    : VornError("AI: " + vornErrorLogLine(aiClientErrorRow(kind), {{"status", std::to_string(statusCode)}})),
      m_kind(kind), m_app(std::move(app)), m_detail(std::move(detail)), m_statusCode(statusCode),
      m_message(std::move(message))
{
}

std::string VornAIClientError::boundedServerText(std::string_view text)
{
    // Bytes first: one character may carry any number of combining marks.
    const std::string plain = VornPlainText::shownServerText(text, maximumMessageBytes);
    // Counts characters as a reader sees them, so a letter with its combining mark is one and is
    // not split. A plain text of 5000 ASCII letters is first held to 4096 bytes and then to 300
    // characters.
    return std::string(VornGraphemeText(plain).first(maximumMessageCharacters));
}

namespace {

// Keeps an absent text absent instead of making it empty, a difference that operator== sees.
std::optional<std::string> bounded(const std::optional<std::string>& text)
{
    if (!text) {
        return std::nullopt;
    }
    return VornAIClientError::boundedServerText(*text);
}

} // namespace

VornAIClientError VornAIClientError::appBudgetExceeded(std::optional<std::string> app, std::optional<std::string> detail)
{
    // Both texts are bounded here because the constructor stores what it is given without any
    // check of length.
    return VornAIClientError(Kind::appBudgetExceeded, bounded(app), bounded(detail), 0, {});
}
VornAIClientError VornAIClientError::insufficientCredits(std::optional<std::string> detail)
{
    return VornAIClientError(Kind::insufficientCredits, std::nullopt, bounded(detail), 0, {});
}
VornAIClientError VornAIClientError::httpError(int statusCode, std::string message)
{
    // The message is a plain string, so a reply without one is stored as empty, not as absent.
    return VornAIClientError(Kind::httpError, std::nullopt, std::nullopt, statusCode, boundedServerText(message));
}
VornAIClientError VornAIClientError::invalidEndpoint()
{
    return VornAIClientError(Kind::invalidEndpoint, std::nullopt, std::nullopt, 0, {});
}
VornAIClientError VornAIClientError::missingAPIKey()
{
    return VornAIClientError(Kind::missingAPIKey, std::nullopt, std::nullopt, 0, {});
}
VornAIClientError VornAIClientError::emptyResponse()
{
    return VornAIClientError(Kind::emptyResponse, std::nullopt, std::nullopt, 0, {});
}

bool VornAIClientError::operator==(const VornAIClientError& other) const
{
    // Compares the stored fields, not the wording: an absent detail and an empty one are unequal
    // although localizedDescription treats them alike.
    return m_kind == other.m_kind && m_app == other.m_app && m_detail == other.m_detail &&
           m_statusCode == other.m_statusCode && m_message == other.m_message;
}

std::string VornAIClientError::localizedDescription(VornLanguage language) const
{
    const std::string trimmedApp = m_app ? VornAIText::trimmed(*m_app) : std::string();
    // A name that is absent or only blanks falls back to the general wording, so the sentence
    // never starts with a gap.
    const std::string app = trimmedApp.empty() ? vornText("This app", "Bu uygulama", language) : trimmedApp;
    const std::string detail = m_detail ? VornAIText::trimmed(*m_detail) : std::string();
    // The values of all four placeholders are given for every kind, and the row uses those it
    // names. The detail is joined on after they are filled in, so braces in a server's detail are
    // not taken for placeholders.
    return vornErrorText(aiClientErrorRow(m_kind), language,
                         {{"host", VornAICreditsGateway::portalHost},
                          {"app", app},
                          {"status", std::to_string(m_statusCode)},
                          {"message", m_message}}) +
           vornErrorNote(detail);
}

std::string VornAIClientError::description() const
{
    // Reads the language anew at each call, while the log line was fixed in the constructor.
    return localizedDescription(VornLanguages::current());
}
