/*
 * Gives each kind of HTTP failure its texts, kept in one table. The constructor builds the log
 * message from the row and the detail, while description looks the row up again and picks the text
 * for the language current at that moment.
 */
#include "vornkit/net/http/VornHttpError.h"

#include <array>

#include "vornkit/core/VornErrorTable.h"
#include "vornkit/language/VornLanguage.h"

namespace {

using HttpErrorKind = VornHttpError::Kind;
using HttpErrorRow = VornErrorCaseRow<HttpErrorKind>;

// A row holds the kind, its identifier, the log text, and the English and Turkish user texts. A
// new kind needs a row here and a larger array size.
constexpr std::array<HttpErrorRow, 8> httpErrorRows {{
    {HttpErrorKind::invalidURL, "invalidURL", "invalid URL", "The address is not a valid URL.",
     "Adres geçerli bir URL değil."},
    {HttpErrorKind::insecureURL, "insecureURL", "insecure URL refused",
     "Only https addresses, or http on this computer, are allowed.",
     "Yalnızca https adreslerine veya bu bilgisayardaki http adreslerine izin verilir."},
    {HttpErrorKind::connectFailed, "connectFailed", "connection failed", "Could not connect to the server.",
     "Sunucuya bağlanılamadı."},
    {HttpErrorKind::timedOut, "timedOut", "timed out", "The server did not answer in time.",
     "Sunucu zamanında yanıt vermedi."},
    {HttpErrorKind::cancelled, "cancelled", "cancelled", "The request was cancelled.", "İstek iptal edildi."},
    {HttpErrorKind::bodyTooLarge, "bodyTooLarge", "reply too large", "The server's reply is too large.",
     "Sunucunun yanıtı çok büyük."},
    {HttpErrorKind::lineTooLong, "lineTooLong", "reply line too long", "The server sent a line that is too long.",
     "Sunucu çok uzun bir satır gönderdi."},
    {HttpErrorKind::transport, "transport", "transfer failed", "The network transfer failed.",
     "Ağ aktarımı başarısız oldu."},
}};
static_assert(vornErrorTableIsWhole(httpErrorRows));

[[nodiscard]] const HttpErrorRow& httpErrorRow(HttpErrorKind kind)
{
    return vornErrorRow<HttpErrorKind>(httpErrorRows, kind);
}

} // namespace

// The detail goes only into the base message; description does not show it. The kind is stored so
// that the user text can be chosen later.
VornHttpError::VornHttpError(Kind kind, std::string detail)
    : VornError("HTTP: " + vornErrorLogLine(httpErrorRow(kind)) + vornErrorNote(detail)), m_kind(kind)
{
}

std::string VornHttpError::description() const
{
    return vornErrorText(httpErrorRow(m_kind), VornLanguages::current());
}
