#include "vornkit/net/http/VornHttpError.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VornErrorTexts.h"
#include "VornTestEnvironment.h"

namespace {

class VornHttpErrorTest : public VornTempHomeTest {};

} // namespace

TEST_F(VornHttpErrorTest, EveryKindHasItsLogLineAndTexts)
{
    using K = VornHttpError::Kind;
    struct Case {
        VornHttpError error;
        VornErrorTexts expected;
    };
    const std::vector<Case> cases = {
        {{K::invalidURL, "ftp://x"},
         {"HTTP: invalid URL (ftp://x)", "The address is not a valid URL.", "Adres geçerli bir URL değil."}},
        {{K::insecureURL, ""},
         {"HTTP: insecure URL refused", "Only https addresses, or http on this computer, are allowed.",
          "Yalnızca https adreslerine veya bu bilgisayardaki http adreslerine izin verilir."}},
        {{K::connectFailed, "refused"},
         {"HTTP: connection failed (refused)", "Could not connect to the server.", "Sunucuya bağlanılamadı."}},
        {{K::timedOut, ""}, {"HTTP: timed out", "The server did not answer in time.", "Sunucu zamanında yanıt vermedi."}},
        {{K::cancelled, ""}, {"HTTP: cancelled", "The request was cancelled.", "İstek iptal edildi."}},
        {{K::bodyTooLarge, "limit 1024"},
         {"HTTP: reply too large (limit 1024)", "The server's reply is too large.", "Sunucunun yanıtı çok büyük."}},
        {{K::lineTooLong, ""},
         {"HTTP: reply line too long", "The server sent a line that is too long.", "Sunucu çok uzun bir satır gönderdi."}},
        {{K::transport, "{detail}"},
         {"HTTP: transfer failed ({detail})", "The network transfer failed.", "Ağ aktarımı başarısız oldu."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.log);
        EXPECT_EQ(vornErrorTexts(c.error), c.expected);
    }
}
