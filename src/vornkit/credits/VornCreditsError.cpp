#include "vornkit/credits/VornCreditsError.h"

#include <array>

#include "vornkit/ai/VornAICreditsGateway.h"
#include "vornkit/core/VornErrorTable.h"
#include "vornkit/localization/VornText.h"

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
static_assert(vornErrorTableIsWhole(creditsErrorRows));

[[nodiscard]] const CreditsErrorRow& creditsErrorRow(CreditsErrorKind kind)
{
    return vornErrorRow<CreditsErrorKind>(creditsErrorRows, kind);
}

// Length of the UTF-8 sequence starting at `text[i]`, or 0 when it is not a valid one.
std::size_t sequenceLength(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    std::uint32_t cp = 0;
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, cp = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace

std::string vornCreditsPlainText(std::string_view text, std::size_t maximumBytes)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = sequenceLength(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        if (out.size() + length > maximumBytes) {
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        const bool c1Control = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if ((length == 1 && (c < 0x20 || c == 0x7F)) || c1Control) {
            out.push_back(' ');
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

VornCreditsError::VornCreditsError(Kind kind, int status, std::string message, std::optional<std::int64_t> availableMicros)
    : VornError("credits: " + vornErrorLogLine(creditsErrorRow(kind), {{"status", std::to_string(status)}})),
      m_kind(kind), m_status(status), m_message(std::move(message)), m_availableMicros(availableMicros)
{
}

VornCreditsError VornCreditsError::insufficientCredits(std::optional<std::int64_t> availableMicros)
{
    return VornCreditsError(Kind::insufficientCredits, 0, {}, availableMicros);
}
VornCreditsError VornCreditsError::serverError(int status, std::string_view message)
{
    return VornCreditsError(Kind::serverError, status, vornCreditsPlainText(message), std::nullopt);
}
VornCreditsError VornCreditsError::signInFailed(std::string_view message)
{
    return VornCreditsError(Kind::signInFailed, 0, vornCreditsPlainText(message), std::nullopt);
}
VornCreditsError VornCreditsError::invalidGatewayURL() { return VornCreditsError(Kind::invalidGatewayURL, 0, {}, std::nullopt); }
VornCreditsError VornCreditsError::notSignedIn() { return VornCreditsError(Kind::notSignedIn, 0, {}, std::nullopt); }
VornCreditsError VornCreditsError::unauthorized() { return VornCreditsError(Kind::unauthorized, 0, {}, std::nullopt); }
VornCreditsError VornCreditsError::signInTimedOut() { return VornCreditsError(Kind::signInTimedOut, 0, {}, std::nullopt); }
VornCreditsError VornCreditsError::signInCancelled() { return VornCreditsError(Kind::signInCancelled, 0, {}, std::nullopt); }

bool VornCreditsError::operator==(const VornCreditsError& other) const
{
    return m_kind == other.m_kind && m_status == other.m_status && m_message == other.m_message &&
           m_availableMicros == other.m_availableMicros;
}

std::string VornCreditsError::localizedDescription(VornLanguage language) const
{
    return vornErrorText(creditsErrorRow(m_kind), language,
                         {{"host", VornAICreditsGateway::portalHost},
                          {"status", std::to_string(m_status)},
                          {"message", m_message}});
}

std::string VornCreditsError::description() const { return localizedDescription(VornLanguages::current()); }
