#include "vornkit/credits/VornCreditsError.h"

#include "vornkit/ai/VornAICreditsGateway.h"
#include "vornkit/localization/VornText.h"

namespace {

const char* logName(VornCreditsError::Kind kind)
{
    switch (kind) {
    case VornCreditsError::Kind::insufficientCredits: return "credits: insufficient credits";
    case VornCreditsError::Kind::serverError: return "credits: server error";
    case VornCreditsError::Kind::signInFailed: return "credits: sign-in failed";
    case VornCreditsError::Kind::invalidGatewayURL: return "credits: invalid gateway URL";
    case VornCreditsError::Kind::notSignedIn: return "credits: not signed in";
    case VornCreditsError::Kind::unauthorized: return "credits: unauthorized";
    case VornCreditsError::Kind::signInTimedOut: return "credits: sign-in timed out";
    case VornCreditsError::Kind::signInCancelled: return "credits: sign-in cancelled";
    }
    return "credits: error";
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
        if (length == 1 && (c < 0x20 || c == 0x7F)) {
            out.push_back(' ');
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

VornCreditsError::VornCreditsError(Kind kind, int status, std::string message, std::optional<std::int64_t> availableMicros)
    : VornError(kind == Kind::serverError ? std::string(logName(kind)) + " " + std::to_string(status) : logName(kind)),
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
    const std::string host(VornAICreditsGateway::portalHost);
    switch (m_kind) {
    case Kind::insufficientCredits:
        return vornText("Insufficient ZarquelOn Credits. Top up at " + host +
                            " or switch to your own API key / local Ollama.",
                        "ZarquelOn Krediniz yetersiz. " + host +
                            " üzerinden kredi yükleyebilir veya kendi API anahtarınıza / yerel Ollama'ya geçebilirsiniz.",
                        language);
    case Kind::serverError: return "HTTP " + std::to_string(m_status) + ": " + m_message;
    case Kind::signInFailed: return m_message;
    case Kind::invalidGatewayURL:
        return vornText("Invalid ZarquelOn API gateway URL.", "Geçersiz ZarquelOn API geçit adresi.", language);
    case Kind::notSignedIn:
        return vornText("Connect your " + host + " account first to use ZarquelOn Credits.",
                        "ZarquelOn Kredisi kullanmak için önce " + host + " hesabınızı bağlayın.", language);
    case Kind::unauthorized:
        return vornText("Your ZarquelOn session expired. Please reconnect your " + host + " account.",
                        "ZarquelOn oturumunuzun süresi doldu. Lütfen " + host + " hesabınızı yeniden bağlayın.", language);
    case Kind::signInTimedOut:
        return vornText("Browser sign-in timed out. Please try connecting again.",
                        "Tarayıcı bağlantısı zaman aşımına uğradı. Lütfen yeniden bağlanmayı deneyin.", language);
    case Kind::signInCancelled: return vornText("Sign-in was cancelled.", "Hesap bağlantısı iptal edildi.", language);
    }
    return {};
}

std::string VornCreditsError::description() const { return localizedDescription(VornLanguages::current()); }
