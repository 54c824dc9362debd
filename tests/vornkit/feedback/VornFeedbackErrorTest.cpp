/*
 * Pins the log line and the English and Turkish texts of the feedback errors. Each row builds an
 * error through its factory, and the loop compares the texts gathered by vornErrorTexts() with
 * literals.
 */
#include "vornkit/feedback/VornFeedbackError.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VornErrorTexts.h"
#include "VornTestEnvironment.h"

namespace {

class VornFeedbackErrorTextsTest : public VornTempHomeTest {};

} // namespace

TEST_F(VornFeedbackErrorTextsTest, EveryKindHasItsLogLineAndTexts)
{
    struct Case {
        const char* label;
        VornFeedbackError error;
        VornErrorTexts expected;
    };
    // Limits appear in the texts as the numbers passed in, 5 and 10 here. For a rejection the
    // server's words are shown untranslated in both languages but stay out of the log line, and
    // the network detail is kept out of it too. "{detail}" inside the server's words must survive
    // unchanged.
    const std::vector<Case> cases = {
        {"screenshots", VornFeedbackError::tooManyScreenshots(5),
         {"feedback: more than 5 screenshots", "You can attach up to 5 screenshots.",
          "En fazla 5 ekran görüntüsü ekleyebilirsiniz."}},
        {"screenshot size", VornFeedbackError::screenshotTooLarge(10),
         {"feedback: screenshot above 10 MB", "Each screenshot must be smaller than 10 MB.",
          "Her ekran görüntüsü en fazla 10 MB olabilir."}},
        {"rejected", VornFeedbackError::serverRejected("Rate limited {detail}"),
         {"feedback: rejected by the server", "Rate limited {detail}", "Rate limited {detail}"}},
        {"network", VornFeedbackError::networkFailure("timed out"),
         {"feedback: network failure",
          "Could not reach zarquelon.com (timed out). You can open the feedback page in your browser instead.",
          "zarquelon.com adresine ulaşılamadı (timed out). Dilerseniz tarayıcıdan göndermeyi deneyebilirsiniz."}},
        {"endpoint", VornFeedbackError::invalidEndpoint(),
         {"feedback: invalid endpoint", "Feedback server address could not be resolved.",
          "Geri bildirim sunucu adresi çözümlenemedi."}},
        {"e-mail", VornFeedbackError::invalidEmail(),
         {"feedback: invalid e-mail", "Please enter a valid email address.", "Lütfen geçerli bir e-posta adresi girin."}},
        {"short", VornFeedbackError::messageTooShort(),
         {"feedback: message too short", "Please write a bit more detail (at least 10 characters).",
          "Lütfen en az 10 karakterlik kısa bir açıklama yazın."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(vornErrorTexts(c.error), c.expected);
        // Asks the error directly for Turkish as well, so the check does not rest on the helper
        // alone.
        EXPECT_EQ(c.error.localizedDescription(VornLanguage::tr), c.expected.tr);
    }
}
