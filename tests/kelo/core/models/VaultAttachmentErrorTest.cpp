#include "kelo/core/models/VaultAttachmentError.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VornErrorTexts.h"
#include "VornTestEnvironment.h"

namespace {

class VaultAttachmentErrorTest : public VornTempHomeTest {};

} // namespace

TEST_F(VaultAttachmentErrorTest, EveryCaseHasItsLogLineAndTexts)
{
    struct Case {
        const char* label;
        VaultAttachmentError error;
        VornErrorTexts expected;
    };
    const std::vector<Case> cases = {
        {"empty", VaultAttachmentError::emptyFile(),
         {"attachment refused: empty file", "Cannot attach an empty file.", "Boş dosya eklenemez."}},
        {"too large", VaultAttachmentError::fileTooLarge(10485761, 10485760),
         {"attachment refused: 10485761 bytes, limit 10485760",
          "Attachment is too large (10.5 MB). Maximum allowed size per file is 10.5 MB.",
          "Ek dosya çok büyük (10.5 MB). Dosya başına izin verilen en fazla boyut 10.5 MB."}},
        {"small sizes", VaultAttachmentError::fileTooLarge(999, 10),
         {"attachment refused: 999 bytes, limit 10",
          "Attachment is too large (999 B). Maximum allowed size per file is 10 B.",
          "Ek dosya çok büyük (999 B). Dosya başına izin verilen en fazla boyut 10 B."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(vornErrorTexts(c.error), c.expected);
    }
}
