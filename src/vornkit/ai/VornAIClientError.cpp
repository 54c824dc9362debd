#include "vornkit/ai/VornAIClientError.h"

#include "vornkit/ai/VornAICreditsGateway.h"
#include "vornkit/ai/VornAIText.h"
#include "vornkit/localization/VornText.h"

namespace {

const char* logName(VornAIClientError::Kind kind)
{
    switch (kind) {
    case VornAIClientError::Kind::appBudgetExceeded: return "AI: app budget exceeded";
    case VornAIClientError::Kind::insufficientCredits: return "AI: insufficient credits";
    case VornAIClientError::Kind::httpError: return "AI: HTTP error";
    case VornAIClientError::Kind::invalidEndpoint: return "AI: invalid endpoint";
    case VornAIClientError::Kind::missingAPIKey: return "AI: missing API key";
    case VornAIClientError::Kind::emptyResponse: return "AI: empty response";
    }
    return "AI: error";
}

} // namespace

VornAIClientError::VornAIClientError(Kind kind, std::optional<std::string> app, std::optional<std::string> detail,
                                     int statusCode, std::string message)
    : VornError(kind == Kind::httpError ? std::string(logName(kind)) + " " + std::to_string(statusCode) : logName(kind)),
      m_kind(kind), m_app(std::move(app)), m_detail(std::move(detail)), m_statusCode(statusCode),
      m_message(std::move(message))
{
}

VornAIClientError VornAIClientError::appBudgetExceeded(std::optional<std::string> app, std::optional<std::string> detail)
{
    return VornAIClientError(Kind::appBudgetExceeded, std::move(app), std::move(detail), 0, {});
}
VornAIClientError VornAIClientError::insufficientCredits(std::optional<std::string> detail)
{
    return VornAIClientError(Kind::insufficientCredits, std::nullopt, std::move(detail), 0, {});
}
VornAIClientError VornAIClientError::httpError(int statusCode, std::string message)
{
    return VornAIClientError(Kind::httpError, std::nullopt, std::nullopt, statusCode, std::move(message));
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
    return m_kind == other.m_kind && m_app == other.m_app && m_detail == other.m_detail &&
           m_statusCode == other.m_statusCode && m_message == other.m_message;
}

std::string VornAIClientError::localizedDescription(VornLanguage language) const
{
    const std::string host(VornAICreditsGateway::portalHost);
    std::string text;
    switch (m_kind) {
    case Kind::invalidEndpoint: return vornText("Invalid AI endpoint URL.", "Geçersiz AI uç noktası adresi.", language);
    case Kind::missingAPIKey:
        return vornText("API key or ZarquelOn credit token is required for this provider.",
                        "Bu sağlayıcı için API anahtarı veya ZarquelOn kredi jetonu gereklidir.", language);
    case Kind::emptyResponse: return vornText("Provider returned an empty response.", "Sağlayıcı boş yanıt döndürdü.", language);
    case Kind::httpError: return "HTTP " + std::to_string(m_statusCode) + ": " + m_message;
    case Kind::insufficientCredits:
        text = vornText("Insufficient ZarquelOn Credits. Top up at " + host +
                            "/en/credits or switch to your own API key / local Ollama.",
                        "ZarquelOn Krediniz yetersiz. " + host +
                            "/kredi üzerinden kredi yükleyebilir veya kendi API anahtarınıza / yerel Ollama'ya geçebilirsiniz.",
                        language);
        break;
    case Kind::appBudgetExceeded: {
        const std::string name = m_app ? VornAIText::trimmed(*m_app) : std::string();
        const std::string enTail = " reached its ZarquelOn credit spending limit. Increase or remove the limit from the "
                                   "Credits menu or " + host + "/en/usage, or switch to your own API key / local Ollama.";
        const std::string trTail = " için belirlediğiniz ZarquelOn kredi harcama limitine ulaşıldı. Üst çubuktaki Kredi "
                                   "menüsünden veya " + host + "/kullanim sayfasından limiti artırabilir ya da kendi API "
                                   "anahtarınıza / yerel Ollama'ya geçebilirsiniz.";
        if (name.empty()) {
            text = vornText("This app" + enTail, "Bu uygulama" + trTail, language);
        } else {
            text = vornText(name + enTail, name + trTail, language);
        }
        break;
    }
    }
    const std::string detail = m_detail ? VornAIText::trimmed(*m_detail) : std::string();
    if (!detail.empty()) {
        text += " (" + detail + ")";
    }
    return text;
}

std::string VornAIClientError::description() const
{
    return localizedDescription(VornLanguages::current());
}
