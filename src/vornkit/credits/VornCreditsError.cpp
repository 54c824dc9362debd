/*
 * Makes the credits errors and turns them into text. A table pairs a kind with its name, a log
 * phrase and an English and a Turkish sentence; the constructor takes the log line from the kind's
 * row, and localizedDescription() later fills in a sentence from that same row. The constructor is
 * private, so callers go through the named factories. The two factories that take outside text
 * clean it before it is stored, so message() and the shown sentence hold the plain form.
 */
#include "vornkit/credits/VornCreditsError.h"

#include <array>

#include "vornkit/ai/VornAICreditsGateway.h"
#include "vornkit/core/VornErrorTable.h"
#include "vornkit/language/VornText.h"
#include "vornkit/utilities/VornPlainText.h"

namespace {

using CreditsErrorKind = VornCreditsError::Kind;
using CreditsErrorRow = VornErrorCaseRow<CreditsErrorKind>;

// {host} is the credits portal; {status} and {message} a server's reply or a sign-in failure's text, made plain.
constexpr std::array<CreditsErrorRow, 8> creditsErrorRows {{
    {CreditsErrorKind::insufficientCredits, "insufficientCredits", "insufficient credits",
     "Insufficient ZarquelOn Credits. Top up at {host} or switch to your own API key / local Ollama.",
     "ZarquelOn Krediniz yetersiz. {host} üzerinden kredi yükleyebilir veya kendi API anahtarınıza / yerel "
     "Ollama'ya geçebilirsiniz."},
    {CreditsErrorKind::serverError, "serverError", "server error {status}", "HTTP {status}: {message}",
     "HTTP {status}: {message}"},
    {CreditsErrorKind::signInFailed, "signInFailed", "sign-in failed", "{message}", "{message}"},
    {CreditsErrorKind::invalidGatewayURL, "invalidGatewayURL", "invalid gateway URL",
     "Invalid ZarquelOn API gateway URL.", "Geçersiz ZarquelOn API geçit adresi."},
    {CreditsErrorKind::notSignedIn, "notSignedIn", "not signed in",
     "Connect your {host} account first to use ZarquelOn Credits.",
     "ZarquelOn Kredisi kullanmak için önce {host} hesabınızı bağlayın."},
    {CreditsErrorKind::unauthorized, "unauthorized", "unauthorized",
     "Your ZarquelOn session expired. Please reconnect your {host} account.",
     "ZarquelOn oturumunuzun süresi doldu. Lütfen {host} hesabınızı yeniden bağlayın."},
    {CreditsErrorKind::signInTimedOut, "signInTimedOut", "sign-in timed out",
     "Browser sign-in timed out. Please try connecting again.",
     "Tarayıcı bağlantısı zaman aşımına uğradı. Lütfen yeniden bağlanmayı deneyin."},
    {CreditsErrorKind::signInCancelled, "signInCancelled", "sign-in cancelled", "Sign-in was cancelled.",
     "Hesap bağlantısı iptal edildi."},
}};
// The array's size is written by hand: a ninth row does not compile until the 8 is raised, so a
// new kind means a new row and a new size together.
static_assert(vornErrorTableIsWhole(creditsErrorRows));

// Shared by the constructor and localizedDescription(), which keeps the logged and the shown text
// of a kind in one row.
[[nodiscard]] const CreditsErrorRow& creditsErrorRow(CreditsErrorKind kind)
{
    return vornErrorRow<CreditsErrorKind>(creditsErrorRows, kind);
}

} // namespace

// The factories below leave out the limit and so get the header's 300 bytes; a 1000-byte reply is
// cut to fit that.
std::string vornCreditsPlainText(std::string_view text, std::size_t maximumBytes)
{
    return VornPlainText::shownServerText(text, maximumBytes);
}

// The base is initialized before the members, so the log line is built from the parameters, not
// from m_kind or m_status. It gets the status but not the message: serverError(503, ...) logs the
// phrase "server error 503", and the server's own words stay out of the log line.
VornCreditsError::VornCreditsError(Kind kind, int status, std::string message, std::optional<std::int64_t> availableMicros)
    : VornError("credits: " + vornErrorLogLine(creditsErrorRow(kind), {{"status", std::to_string(status)}})),
      m_kind(kind), m_status(status), m_message(std::move(message)), m_availableMicros(availableMicros)
{
}

// The amount may be absent. It is kept for availableMicros() and for comparison; neither sentence
// in the table mentions it.
VornCreditsError VornCreditsError::insufficientCredits(std::optional<std::int64_t> availableMicros)
{
    return VornCreditsError(Kind::insufficientCredits, 0, {}, availableMicros);
}
// The status is stored as given, without a range check. The message must be cleaned here, because
// the constructor stores what it is handed.
VornCreditsError VornCreditsError::serverError(int status, std::string_view message)
{
    return VornCreditsError(Kind::serverError, status, vornCreditsPlainText(message), std::nullopt);
}
// The row for this kind is just "{message}" in both languages, so this text is all the user sees:
// nothing here translates it, and an empty message gives an empty description.
VornCreditsError VornCreditsError::signInFailed(std::string_view message)
{
    return VornCreditsError(Kind::signInFailed, 0, vornCreditsPlainText(message), std::nullopt);
}
// The kinds without details store status 0, an empty message and no amount, so two errors of the
// same such kind compare equal.
VornCreditsError VornCreditsError::invalidGatewayURL() { return VornCreditsError(Kind::invalidGatewayURL, 0, {}, std::nullopt); }
VornCreditsError VornCreditsError::notSignedIn() { return VornCreditsError(Kind::notSignedIn, 0, {}, std::nullopt); }
VornCreditsError VornCreditsError::unauthorized() { return VornCreditsError(Kind::unauthorized, 0, {}, std::nullopt); }
VornCreditsError VornCreditsError::signInTimedOut() { return VornCreditsError(Kind::signInTimedOut, 0, {}, std::nullopt); }
VornCreditsError VornCreditsError::signInCancelled() { return VornCreditsError(Kind::signInCancelled, 0, {}, std::nullopt); }

// The base's log line is left out, as it follows from kind and status. An absent amount is not
// zero: insufficientCredits(std::nullopt) differs from insufficientCredits(0).
bool VornCreditsError::operator==(const VornCreditsError& other) const
{
    return m_kind == other.m_kind && m_status == other.m_status && m_message == other.m_message &&
           m_availableMicros == other.m_availableMicros;
}

// The three values are passed whatever the kind, and a row uses those it names: serverError(502,
// "Bad gateway") reads "HTTP 502: Bad gateway". The host is the fixed portalHost, not a portal
// address taken from an account.
std::string VornCreditsError::localizedDescription(VornLanguage language) const
{
    return vornErrorText(creditsErrorRow(m_kind), language,
                         {{"host", VornAICreditsGateway::portalHost},
                          {"status", std::to_string(m_status)},
                          {"message", m_message}});
}

// The language is read at the time of the call, so the same error can read differently after the
// user switches languages.
std::string VornCreditsError::description() const { return localizedDescription(VornLanguages::current()); }
