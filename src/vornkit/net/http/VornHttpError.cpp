#include "vornkit/net/http/VornHttpError.h"

#include "vornkit/localization/VornText.h"

namespace {

const char* kindName(VornHttpError::Kind kind)
{
    switch (kind) {
    case VornHttpError::Kind::invalidURL: return "invalid URL";
    case VornHttpError::Kind::insecureURL: return "insecure URL refused";
    case VornHttpError::Kind::connectFailed: return "connection failed";
    case VornHttpError::Kind::timedOut: return "timed out";
    case VornHttpError::Kind::cancelled: return "cancelled";
    case VornHttpError::Kind::bodyTooLarge: return "reply too large";
    case VornHttpError::Kind::lineTooLong: return "reply line too long";
    case VornHttpError::Kind::transport: return "transfer failed";
    }
    return "transfer failed";
}

} // namespace

VornHttpError::VornHttpError(Kind kind, std::string detail)
    : VornError(std::string("HTTP: ") + kindName(kind) + (detail.empty() ? "" : " (" + detail + ")")), m_kind(kind)
{
}

std::string VornHttpError::description() const
{
    switch (m_kind) {
    case Kind::invalidURL: return vornText("The address is not a valid URL.", "Adres geçerli bir URL değil.");
    case Kind::insecureURL:
        return vornText("Only https addresses, or http on this computer, are allowed.",
                        "Yalnızca https adreslerine veya bu bilgisayardaki http adreslerine izin verilir.");
    case Kind::connectFailed: return vornText("Could not connect to the server.", "Sunucuya bağlanılamadı.");
    case Kind::timedOut: return vornText("The server did not answer in time.", "Sunucu zamanında yanıt vermedi.");
    case Kind::cancelled: return vornText("The request was cancelled.", "İstek iptal edildi.");
    case Kind::bodyTooLarge: return vornText("The server's reply is too large.", "Sunucunun yanıtı çok büyük.");
    case Kind::lineTooLong:
        return vornText("The server sent a line that is too long.", "Sunucu çok uzun bir satır gönderdi.");
    case Kind::transport: return vornText("The network transfer failed.", "Ağ aktarımı başarısız oldu.");
    }
    return {};
}
