/*
 * Pins the number, the log line and the English and Turkish texts of the vision errors. Each table
 * row builds one error, and the loop compares what vornErrorTexts() collects from it with the
 * literals, so a renumbered case or a changed text fails here.
 */
#include "vornkit/desktop/vision/VornVisionError.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VornErrorTexts.h"
#include "VornTestEnvironment.h"

namespace {

class VornVisionErrorTest : public VornTempHomeTest {};

} // namespace

TEST_F(VornVisionErrorTest, EveryCaseHasItsCodeLogLineAndTexts)
{
    using C = VornVisionError::Case;
    struct Case {
        VornVisionError error;
        int code;
        VornErrorTexts expected;
    };
    // The detail "page segmentation {detail}" itself contains a placeholder. It must come out once
    // and unchanged, which shows that inserted text is not searched for placeholders again.
    const std::vector<Case> cases = {
        // The feature-print text is English in every language.
        {VornVisionError(C::featurePrintUnavailable), 1,
         {"Could not compute image feature print.", "Could not compute image feature print.",
          "Could not compute image feature print."}},
        {VornVisionError(C::invalidImage), 2,
         {"the image is empty or malformed", "The image is empty or cannot be read.", "Görüntü boş ya da okunamıyor."}},
        {VornVisionError(C::recognitionUnavailable, "tur"), 3,
         {"text recognition is not available: tur", "Text recognition is not available (tur).",
          "Metin tanıma kullanılamıyor (tur)."}},
        {VornVisionError(C::recognitionFailed, "page segmentation {detail}"), 4,
         {"text recognition failed: page segmentation {detail}", "Text recognition failed (page segmentation {detail}).",
          "Metin tanıma başarısız oldu (page segmentation {detail})."}},
    };
    for (const Case& c : cases) {
        // Names the failing row by its code, since the checks themselves look alike for every row.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.error.code(), c.code);
        EXPECT_EQ(vornErrorTexts(c.error), c.expected);
    }
}
